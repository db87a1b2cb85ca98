// The waveform's extremes per pixel column, for every sample width the pane
// draws and for samples shorter than the pane.
#include "waveform_peaks.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

using SBFManager::ColumnPeak;

namespace {

sbf::PcmFormat format(std::uint16_t channels, std::uint16_t bits)
{
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return {sbf::kFormatTagPcm, channels, 8000, 8000u * align, align, bits};
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(sbf::PcmFormat)

class WaveformPeaksTest : public QObject {
    Q_OBJECT

private slots:
    void peaksPerColumn_data()
    {
        QTest::addColumn<std::vector<std::uint8_t>>("audio");
        QTest::addColumn<sbf::PcmFormat>("pcm");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<float>>("expected"); // low, high per column

        // 16-bit: full scale down and up, then silence; two frames a column.
        QTest::newRow("16-bit mono") << std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x7F, 0, 0, 0, 0}
                                     << format(1, 16) << 2 << QList<float>{-1.0F, 32767.0F / 32768, 0, 0};
        // 8-bit is unsigned: 0 is the bottom, 128 silence.
        QTest::newRow("8-bit mono") << std::vector<std::uint8_t>{0, 128, 192, 128} << format(1, 8) << 2
                                    << QList<float>{-1.0F, 0, 0, 0.5F};
        // 24-bit: sign taken from bit 23.
        QTest::newRow("24-bit mono") << std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x00, 0x00, 0x40} << format(1, 24)
                                     << 1 << QList<float>{-0.5F, 0.5F};
        QTest::newRow("32-bit mono") << std::vector<std::uint8_t>{0, 0, 0, 0x80, 0, 0, 0, 0x40} << format(1, 32) << 2
                                     << QList<float>{-1.0F, -1.0F, 0.5F, 0.5F};
        // Both channels count: left silent, right loud.
        QTest::newRow("16-bit stereo") << std::vector<std::uint8_t>{0, 0, 0x00, 0x40} << format(2, 16) << 1
                                       << QList<float>{0, 0.5F};
        // Fewer frames than columns: neighbouring columns show the same frame.
        QTest::newRow("short sample") << std::vector<std::uint8_t>{0x00, 0x40, 0x00, 0xC0} << format(1, 16) << 4
                                      << QList<float>{0.5F, 0.5F, 0.5F, 0.5F, -0.5F, -0.5F, -0.5F, -0.5F};
        // A part frame at the end is not read.
        QTest::newRow("part frame") << std::vector<std::uint8_t>{0x00, 0x40, 0x7F} << format(1, 16) << 1
                                    << QList<float>{0.5F, 0.5F};
        QTest::newRow("no frame") << std::vector<std::uint8_t>{0x01} << format(1, 16) << 3 << QList<float>{};
        QTest::newRow("unreadable width") << std::vector<std::uint8_t>(12, 0) << format(1, 12) << 3 << QList<float>{};
        QTest::newRow("no columns") << std::vector<std::uint8_t>(8, 0) << format(1, 16) << 0 << QList<float>{};
    }

    void peaksPerColumn()
    {
        QFETCH(std::vector<std::uint8_t>, audio);
        QFETCH(sbf::PcmFormat, pcm);
        QFETCH(int, columns);
        QFETCH(QList<float>, expected);
        const std::vector<ColumnPeak> peaks = SBFManager::columnPeaks(audio, pcm, columns);
        QList<float> flat;
        for (const ColumnPeak& peak : peaks)
            flat << peak.low << peak.high;
        QCOMPARE(flat, expected);
    }

    void blockAlignLargerThanTheFrameIsRespected()
    {
        // A padded frame: two bytes of sound, two of padding.
        sbf::PcmFormat padded = format(1, 16);
        padded.blockAlign = 4;
        const std::vector<std::uint8_t> audio = {0x00, 0x40, 0xFF, 0xFF, 0x00, 0xC0, 0xFF, 0xFF};
        QCOMPARE(SBFManager::frameCount(padded, audio.size()), 2u);
        const auto peaks = SBFManager::columnPeaks(audio, padded, 2);
        QCOMPARE(peaks.size(), 2u);
        QCOMPARE(peaks[0].high, 0.5F);
        QCOMPARE(peaks[1].low, -0.5F);
    }

    // The cache gives what reading every frame gives, for columns of any
    // width at any place: across block edges, within one block, past the
    // last whole block, and sharing frames at the closest zoom.
    void cacheMatchesTheAudio_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("framesPerColumn");
        QTest::addColumn<double>("start");
        QTest::newRow("whole sample") << 1 << 100003.0 / 700 << 0.0;
        QTest::newRow("a few blocks a column") << 1 << 333.3 << 1234.5;
        QTest::newRow("many levels a column") << 2 << 9876.5 << 17.0;
        QTest::newRow("inside a block") << 1 << 7.25 << 64.0 * 300 - 3;
        QTest::newRow("shared frames") << 1 << 1.0 / 16 << 99990.0;
        QTest::newRow("the ragged end") << 2 << 61.0 << 100003.0 - 61.0 * 20;
    }

    void cacheMatchesTheAudio()
    {
        QFETCH(int, channels);
        QFETCH(double, framesPerColumn);
        QFETCH(double, start);
        const std::uint64_t frames = 100003; // not a whole number of blocks
        const sbf::PcmFormat pcm = format(static_cast<std::uint16_t>(channels), 16);
        // Saw teeth: each column's extremes are its first and last frames,
        // so that a frame too many or too few shows.
        std::vector<std::uint8_t> audio(frames * pcm.blockAlign);
        for (std::size_t i = 0; i < audio.size() / 2; ++i) {
            const auto value = static_cast<std::uint16_t>(i * 5 + (i % 2) * 1000);
            audio[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
            audio[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        SBFManager::ColumnBounds bounds;
        for (int column = 0; column <= 700; ++column) {
            const auto frame = static_cast<std::uint64_t>(start + column * framesPerColumn);
            bounds.push_back(std::min(frame, frames));
        }
        const SBFManager::PeakCache cache(audio, pcm);
        QCOMPARE(cache.frames(), frames);
        const std::vector<ColumnPeak> cached = cache.peaks(bounds);
        const std::vector<ColumnPeak> read = SBFManager::boundedPeaks(audio, pcm, bounds);
        QCOMPARE(cached.size(), read.size());
        for (std::size_t column = 0; column < read.size(); ++column) {
            QCOMPARE(cached[column].low, read[column].low);
            QCOMPARE(cached[column].high, read[column].high);
        }
        // The whole sample as the pane first shows it.
        const auto fitted = SBFManager::columnPeaks(audio, pcm, 700);
        const auto fittedCached = cache.peaks(SBFManager::fittedBounds(frames, 700));
        for (std::size_t column = 0; column < fitted.size(); ++column)
            QCOMPARE(fittedCached[column].high, fitted[column].high);
    }
};

QTEST_APPLESS_MAIN(WaveformPeaksTest)
#include "waveform_peaks_test.moc"
