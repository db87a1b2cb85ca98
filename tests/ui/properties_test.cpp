// The list's property columns (rate, duration, peak, loudness), their
// choice remembered between windows, and the Properties pane: values that
// belong to their sample through moves, removes and undo, and empty cells
// for audio that has none.
#include "window_harness.h"

#include "properties_pane.h"
#include "sample_measures.h"
#include "sample_table_model.h"
#include "set_rate_dialog.h"

#include "byte_builders.h"
#include "sha256.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using Model = SBFManager::SampleTableModel;
using Pane = SBFManager::PropertiesPane;

// A 1 kHz sine: its peak is its amplitude in dB, its loudness (K-weighting
// adds about 0.7 dB at 1 kHz) that of its RMS less 0.691 dB.
fixture::Bytes sine(double amplitude, std::uint32_t frames, std::uint32_t rate = 22050)
{
    fixture::Bytes bytes;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The phase advances by 2π·1000/rate per frame, about 22 frames a cycle at 22050 Hz; with
        // amplitude 0.5 the highest sample is near 16384, which is the -6.0 dBFS the columns show.
        const double v = amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate);
        // Going through int16_t before uint16_t keeps the two's-complement bits of negative
        // samples, so putU16 writes them as signed 16-bit audio.
        sbftest::putU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
    return bytes;
}

double sineLoudness(double amplitude)
{
    // For amplitude 0.5 the RMS is 0.3536, 20·log10 of it is -9.03 dB, and -9.03 - 0.691 + 0.7
    // gives about -9.02 LUFS; the tests allow 0.3 dB either side of this.
    return 20.0 * std::log10(amplitude / std::sqrt(2.0)) - 0.691 + 0.7;
}

fixture::Bytes sineBlock(double amplitude, std::uint32_t frames, std::uint32_t rate = 22050)
{
    // A byte rate of twice the rate fits one channel of 16-bit frames; header fields not named
    // here are left to blockWith.
    return sbftest::blockWith({.sampleRate = rate, .byteRate = rate * 2}, sine(amplitude, frames, rate));
}

SBFManager::SampleMeasures& measures(WindowHarness& ui)
{
    // findChild returns the first SampleMeasures child it finds, and the result is dereferenced
    // unchecked, so every test here expects the window to own one.
    return *ui.window().findChild<SBFManager::SampleMeasures*>();
}

// Every cell read (which asks for what is missing) until nothing is left to measure.
void waitForMeasures(WindowHarness& ui)
{
    for (int row = 0; row < fixture::rowCount(ui.list()); ++row) {
        fixture::cell(ui.list(), row, Model::PeakColumn);
        fixture::cell(ui.list(), row, Model::LoudnessColumn);
    }
    // QTRY_VERIFY keeps the event loop running until the measuring is done, and fails if it is
    // still busy after its timeout.
    QTRY_VERIFY(!measures(ui).busy());
}

double number(const QString& text)
{
    bool ok = false;
    // Only the text before the first space is parsed, so "-9.0 LUFS" gives -9.0; an empty cell
    // gives NaN, and the tolerance checks then fail because any comparison with NaN is false.
    const double value = text.section(u' ', 0, 0).toDouble(&ok);
    return ok ? value : std::nan("");
}

class PropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void columnsShowTheSamplesProperties()
    {
        WindowHarness ui;
        // The second block holds 11025 frames at 11025 Hz, so both blocks last exactly one second;
        // its amplitude 0.25 gives 20·log10(0.25) = -12.04, shown as -12.0 dBFS.
        ui.open("tones.sbf", sbftest::concat({sineBlock(0.5, 22050), sineBlock(0.25, 11025, 11025)}));
        QStringList headers;
        for (int column = 0; column < Model::kColumns; ++column)
            headers << ui.list().model()->headerData(column, Qt::Horizontal).toString();
        // This order fixes the bare indices used below: 2 is Offset, 3 Size and 4 Length.
        QCOMPARE(headers, (QStringList{"Sample Number", "Header Tag", "Offset", "Size", "Length", "Rate", "Duration",
                                       "Peak", "Loudness"}));
        waitForMeasures(ui);
        QCOMPARE(fixture::cell(ui.list(), 0, Model::RateColumn), QStringLiteral("22050 Hz"));
        QCOMPARE(fixture::cell(ui.list(), 0, Model::DurationColumn), QStringLiteral("0:01.000"));
        QCOMPARE(fixture::cell(ui.list(), 0, Model::PeakColumn), QStringLiteral("-6.0 dBFS"));
        QVERIFY(fixture::cell(ui.list(), 0, Model::LoudnessColumn).endsWith(QStringLiteral(" LUFS")));
        QVERIFY(std::abs(number(fixture::cell(ui.list(), 0, Model::LoudnessColumn)) - sineLoudness(0.5)) < 0.3);
        QCOMPARE(fixture::cell(ui.list(), 1, Model::RateColumn), QStringLiteral("11025 Hz"));
        QCOMPARE(fixture::cell(ui.list(), 1, Model::DurationColumn), QStringLiteral("0:01.000"));
        QCOMPARE(fixture::cell(ui.list(), 1, Model::PeakColumn), QStringLiteral("-12.0 dBFS"));
        QVERIFY(std::abs(number(fixture::cell(ui.list(), 1, Model::LoudnessColumn)) - sineLoudness(0.25)) < 0.3);
        // The five columns of before are untouched.
        QCOMPARE(fixture::cell(ui.list(), 0, 4), QStringLiteral("1 secs"));
    }

    // The four amplitudes halve each time, so the peaks are about 6 dB apart; the frame counts
    // 2000, 2100, 2200 and 2300 give each block its own size.
    void valuesFollowTheirSampleThroughEdits()
    {
        // Each sample's size names it; its peak must stay with it.
        WindowHarness ui;
        const double amplitudes[] = {0.5, 0.25, 0.125, 0.0625};
        std::vector<fixture::Bytes> blocks;
        for (std::uint32_t i = 0; i < 4; ++i)
            blocks.push_back(sineBlock(amplitudes[i], 2000 + 100 * i));
        ui.open("four.sbf", sbftest::concat(blocks));
        waitForMeasures(ui);
        std::map<QString, QString> peakOfSize;
        for (int row = 0; row < 4; ++row)
            peakOfSize[fixture::cell(ui.list(), row, 3)] = fixture::cell(ui.list(), row, Model::PeakColumn);
        // Four keys means the sizes really differ; equal sizes would merge into one entry and the
        // check could not tell those samples apart.
        QCOMPARE(peakOfSize.size(), 4u);
        const auto check = [&](const char* step) {
            for (int row = 0; row < fixture::rowCount(ui.list()); ++row) {
                // Read at once: the values are found again, not measured again.
                const QString peak = fixture::cell(ui.list(), row, Model::PeakColumn);
                // operator[] inserts an empty string for a size it has not seen, so an unknown
                // size fails unless its peak cell is empty as well.
                if (peak != peakOfSize[fixture::cell(ui.list(), row, 3)])
                    QFAIL(qPrintable(QStringLiteral("%1: row %2 shows %3").arg(step).arg(row).arg(peak)));
            }
        };
        // The sequence moves row 0 down, removes the new row 2, undoes both edits and then redoes
        // the move, checking the peaks after each step.
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        check("move");
        ui.focusRow(2);
        ui.click(ui.button("buttonRemove"));
        check("remove");
        ui.undoStack().undo();
        check("undo remove");
        ui.undoStack().undo();
        check("undo move");
        ui.undoStack().redo();
        check("redo move");
        // Nothing is queued after all these edits, so the values were carried with their samples
        // rather than measured again.
        QVERIFY(!measures(ui).busy());
    }

    void aChangedSampleIsMeasuredAgain()
    {
        WindowHarness ui;
        ui.open("one.sbf", sineBlock(0.5, 4000));
        waitForMeasures(ui);
        QCOMPARE(fixture::cell(ui.list(), 0, Model::PeakColumn), QStringLiteral("-6.0 dBFS"));
        ui.focusRow(0);
        // The answer is queued before the click so the file dialog that Replace opens receives
        // quiet.wav; at amplitude 0.125 the peak is 20·log10(0.125) = -18.06, shown as -18.1.
        ui.answer(ui.file("quiet.wav", sbftest::canonicalWav(sine(0.125, 4000))));
        ui.click(ui.button("buttonReplaceSample"));
        QCOMPARE(ui.undoStack().count(), 1);
        // The replaced audio is measured in the background, hence the polling compare; after undo
        // the old value is compared at once because it is found again.
        QTRY_COMPARE(fixture::cell(ui.list(), 0, Model::PeakColumn), QStringLiteral("-18.1 dBFS"));
        ui.undoStack().undo();
        QCOMPARE(fixture::cell(ui.list(), 0, Model::PeakColumn), QStringLiteral("-6.0 dBFS"));

        // Set Rate: the same bytes at half the rate, a 500 Hz tone that the
        // K-weighting lifts less.
        const QString loudness = fixture::cell(ui.list(), 0, Model::LoudnessColumn);
        QVERIFY(!loudness.isEmpty());
        // Returning true accepts the dialog with the rate set inside it.
        ui.prompts().rate = [](SBFManager::SetRateDialog& dialog) {
            dialog.setRate(11025);
            return true;
        };
        ui.action("setRateToolStripMenuItem")->trigger();
        QCOMPARE(fixture::cell(ui.list(), 0, Model::RateColumn), QStringLiteral("11025 Hz"));
        // 4000 frames at 11025 Hz last 0.3628 s, shown as 0:00.363; the peak stays -6.0 because
        // the bytes do not change.
        QCOMPARE(fixture::cell(ui.list(), 0, Model::DurationColumn), QStringLiteral("0:00.363"));
        QTRY_VERIFY(!fixture::cell(ui.list(), 0, Model::LoudnessColumn).isEmpty() &&
                    fixture::cell(ui.list(), 0, Model::LoudnessColumn) != loudness);
        QCOMPARE(fixture::cell(ui.list(), 0, Model::PeakColumn), QStringLiteral("-6.0 dBFS"));
    }

    // Set Rate's dialog is modal: its Preview button shows the preview
    // playing, as the window's Play button shows a sample, and the preview
    // stops with the dialog. A sound the window started plays on.
    void setRatePreviewShowsWhileItPlays()
    {
        WindowHarness ui;
        // 0.9 s at 44100 bytes a second.
        ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
        ui.focusRow(0);
        ui.click(ui.button("buttonPlay"));
        bool idleWhilePlaying = false;
        ui.prompts().rate = [&](SBFManager::SetRateDialog& dialog) {
            // The window's own playback must not make the dialog's Preview button look pressed.
            idleWhilePlaying = !dialog.findChild<QPushButton*>(QStringLiteral("previewButton"))->isDown();
            dialog.reject();
            return false;
        };
        ui.action("setRateToolStripMenuItem")->trigger();
        QVERIFY(idleWhilePlaying);
        // Closing the dialog leaves the sample the window started still playing at row 0.
        QCOMPARE(ui.model().playingIndex(), std::optional<std::uint32_t>(0));
        ui.click(ui.button("buttonStop"));

        QStringList states;
        bool stoppedWithTheDialog = false;
        ui.prompts().rate = [&](SBFManager::SetRateDialog& dialog) {
            auto* preview = dialog.findChild<QPushButton*>(QStringLiteral("previewButton"));
            // While the button is down the lambda records its accessible name, and otherwise "up",
            // so the expected list shows playing, ended, playing again, and stopped by reject.
            const auto state = [&] { return preview->isDown() ? preview->accessibleName() : QStringLiteral("up"); };
            dialog.setRate(44100);
            preview->click();
            states << state();
            // Twice as fast: 0.45 s.
            (void)QTest::qWaitFor([&] { return !preview->isDown(); }, 5000);
            states << state();
            preview->click();
            states << state();
            dialog.reject();
            // The position is read right after reject, while the second preview would still be
            // running, so it checks that closing the dialog stops it.
            stoppedWithTheDialog = !ui.model().playingPosition().has_value();
            (void)QTest::qWaitFor([&] { return !preview->isDown(); }, 5000);
            states << state();
            return false;
        };
        ui.action("setRateToolStripMenuItem")->trigger();
        QCOMPARE(states, (QStringList{"Playing Preview", "up", "Playing Preview", "up"}));
        QVERIFY(stoppedWithTheDialog);
        // A rejected Set Rate dialog pushes nothing onto the undo stack.
        QCOMPARE(ui.undoStack().count(), 0);
    }

    void audioWithoutLevelsGivesEmptyCells()
    {
        // Less than a frame, 24-bit audio, silence, and a last block the file
        // cuts short.
        WindowHarness ui;
        fixture::Bytes cut = sineBlock(0.5, 3000);
        // Halving the bytes keeps the block's header but leaves the file too short for the data
        // that header describes.
        cut.resize(cut.size() / 2);
        ui.open("odd.sbf", sbftest::concat({sbftest::blockWith({}, {0x10}),
                                            sbftest::blockWith({.blockAlign = 3, .bitsPerSample = 24},
                                                               sbftest::noise(300, 4)),
                                            sbftest::blockWith({}, fixture::Bytes(400, 0)), cut}));
        // None of these odd blocks produces an error message when the file is opened.
        QCOMPARE(ui.messages.join(u'|'), QString());
        QCOMPARE(fixture::rowCount(ui.list()), 4);
        waitForMeasures(ui);
        const QStringList peaks = fixture::column(ui.list(), Model::PeakColumn);
        const QStringList loudness = fixture::column(ui.list(), Model::LoudnessColumn);
        // Less than a frame and 24-bit audio give no peak, 400 zero bytes give -∞, and the cut
        // block still shows its sine peak from the frames that remain.
        QCOMPARE(peaks, (QStringList{"", "", "-∞ dBFS", "-6.0 dBFS"}));
        QCOMPARE(loudness.mid(0, 3), (QStringList{"", "", ""}));
        // A block shorter than one frame has zero frames, so its duration is 0:00.000.
        QCOMPARE(fixture::cell(ui.list(), 0, Model::DurationColumn), QStringLiteral("0:00.000"));
        // The rate is shown even for the 24-bit block that has no levels.
        QCOMPARE(fixture::cell(ui.list(), 1, Model::RateColumn), QStringLiteral("22050 Hz"));
    }

    void hiddenColumnsAreRememberedAndNotMeasured()
    {
        {
            WindowHarness ui;
            QVERIFY(ui.menu("columnsToolStripMenuItem"));
            QCOMPARE(ui.list().header()->contextMenuPolicy(), Qt::CustomContextMenu);
            // By default both measures are wanted, because both level columns start visible.
            QCOMPARE(measures(ui).wanted(), unsigned{SBFManager::SampleMeasures::Peak | SBFManager::SampleMeasures::Loudness});
            // Each showColumnN action toggles column N: 8 is Loudness and 2 is Offset, and hiding
            // Offset leaves the wanted measures unchanged.
            ui.action("showColumn8")->trigger();
            ui.action("showColumn2")->trigger();
            QVERIFY(ui.list().isColumnHidden(Model::LoudnessColumn));
            QVERIFY(ui.list().isColumnHidden(2));
            QCOMPARE(measures(ui).wanted(), unsigned{SBFManager::SampleMeasures::Peak});
            ui.action("showColumn7")->trigger();
            QCOMPARE(measures(ui).wanted(), 0u);
            ui.open("tones.sbf", sineBlock(0.5, 2000));
            // Nothing queued for hidden columns.
            QVERIFY(!measures(ui).busy());
        }
        // The inner window has been destroyed by now, and Kept lets this window read the column
        // choice it stored.
        WindowHarness again(WindowHarness::Settings::Kept);
        // Column 0 is not checked, so the loop starts at 1.
        for (int column = 1; column < Model::kColumns; ++column) {
            const bool hidden = column == 2 || column == 7 || column == 8;
            QCOMPARE(again.list().isColumnHidden(column), hidden);
            QCOMPARE(again.action(qPrintable(QStringLiteral("showColumn%1").arg(column)))->isChecked(), !hidden);
        }
        QCOMPARE(measures(again).wanted(), 0u);
        again.action("showColumn8")->trigger();
        QVERIFY(!again.list().isColumnHidden(Model::LoudnessColumn));
        QCOMPARE(measures(again).wanted(), unsigned{SBFManager::SampleMeasures::Loudness});
    }

    void propertiesPaneShowsTheSelectedSample()
    {
        WindowHarness ui;
        const fixture::Bytes first = sineBlock(0.5, 22050);
        // The second block is less than a frame, so it has no levels later.
        ui.open("tones.sbf", sbftest::concat({first, sbftest::blockWith({}, {0x10})}));
        auto* pane = ui.window().findChild<Pane*>();
        QVERIFY(pane && !pane->isVisible());
        ui.focusRow(0);
        QVERIFY(ui.action("propertiesToolStripMenuItem")->isEnabled());
        // Alt+Return opens the pane as the Properties command does.
        QTest::keyClick(&ui.list(), Qt::Key_Return, Qt::AltModifier);
        QVERIFY(pane->isVisible());
        QTRY_COMPARE(pane->fieldText(Pane::PeakField), QStringLiteral("-6.02 dBFS"));
        // The entries follow the Field enum up to PeakField; the pane shows the peak to two
        // decimals, while the column shows one.
        const QStringList expected = {"Sample 0", "DATA", "1", "22050 Hz", "1", "16", "2", "44100", "22050",
                                      "0:01.000", "-6.02 dBFS"};
        for (int field = 0; field <= Pane::PeakField; ++field)
            QCOMPARE(pane->fieldText(Pane::Field(field)), expected[field]);
        QVERIFY(std::abs(number(pane->fieldText(Pane::LoudnessField)) - sineLoudness(0.5)) < 0.3);
        QCOMPARE(pane->fieldText(Pane::Sha256Field),
                 QString::fromStdString(sbf::sha256Hex(sbftest::exportImage(first))));
        // Every value can be selected and copied.
        auto* sha = pane->findChild<QLineEdit*>(QStringLiteral("propertyField%1").arg(Pane::Sha256Field));
        QVERIFY(sha->isReadOnly());
        sha->selectAll();
        QCOMPARE(sha->selectedText(), pane->fieldText(Pane::Sha256Field));

        // It follows the selection: less than a frame has no levels.
        ui.focusRow(1);
        QCOMPARE(pane->fieldText(Pane::SampleField), QStringLiteral("Sample 1"));
        // The pane shows a text starting with "Measuring" until the result arrives; for less than
        // a frame it ends up empty.
        QTRY_VERIFY(!pane->fieldText(Pane::PeakField).startsWith(QStringLiteral("Measuring")));
        QCOMPARE(pane->fieldText(Pane::PeakField), QString());
        QCOMPARE(pane->fieldText(Pane::LoudnessField), QString());
        // And the edits: the sample moved up is the one it shows.
        ui.click(ui.button("buttonUP"));
        // After Up the selected sample is now row 0, yet the pane still names Sample 1 with its
        // zero frames.
        QCOMPARE(pane->fieldText(Pane::SampleField), QStringLiteral("Sample 1"));
        QCOMPARE(pane->fieldText(Pane::FramesField), QStringLiteral("0"));
        // Nothing selected, nothing shown.
        ui.undoStack().clear();
        // After New the list is empty and nothing is selected, so the pane clears and Properties
        // is disabled.
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(pane->fieldText(Pane::SampleField), QString());
        QVERIFY(!ui.action("propertiesToolStripMenuItem")->isEnabled());
    }

    void paneMeasuresLoudnessWhoseColumnIsHidden()
    {
        WindowHarness ui;
        // The Loudness column is hidden before opening, so the list never asks for loudness and
        // only the pane's request can produce it.
        ui.action("showColumn8")->trigger();
        ui.open("tones.sbf", sineBlock(0.25, 5000));
        ui.focusRow(0);
        ui.action("propertiesToolStripMenuItem")->trigger();
        auto* pane = ui.window().findChild<Pane*>();
        QTRY_VERIFY(pane->fieldText(Pane::LoudnessField).endsWith(QStringLiteral("LUFS")));
    }
};

} // namespace

// QTEST_MAIN builds the application and runs each private slot as a test.
QTEST_MAIN(PropertiesTest)
#include "properties_test.moc"
