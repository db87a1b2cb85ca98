// A sample's peak and loudness from its block: the values the editor's
// columns and Properties show.
#include "sample_levels.h"

#include "byte_builders.h"
#include "sample_header.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

namespace cv = sbf::convert;

sbftest::Bytes sineAudio(double amplitude, double seconds, std::uint32_t rate)
{
    sbftest::Bytes bytes;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate);
        sbftest::putU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
    return bytes;
}

// The entry a load makes of a block, its bytes held by the entry itself.
sbf::SampleEntry entryOf(const sbftest::Bytes& block)
{
    auto held = std::make_shared<const sbftest::Bytes>(block);
    const auto header = std::span<const std::uint8_t>(*held).first<sbf::kSampleHeaderSize>();
    sbf::SampleEntry entry;
    entry.sampleRate = sbf::readU32(header, 4);
    entry.blockAlign = sbf::readU16(header, 12);
    entry.bitsPerSample = sbf::readU16(header, 14);
    entry.size = sbf::SbfArchive::getSize(header);
    entry.stored = held->data();
    entry.storedLength = static_cast<std::uint32_t>(held->size());
    entry.holder = held;
    return entry;
}

struct PeakCase {
    const char* name;
    std::vector<std::int16_t> frames;
    std::optional<double> dbfs;
};

class Peak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Peak, IsTheHighestMagnitudeAgainstFullScale)
{
    const auto peak = cv::peakDbfs(GetParam().frames);
    ASSERT_EQ(peak.has_value(), GetParam().dbfs.has_value());
    if (peak && std::isinf(*GetParam().dbfs)) {
        EXPECT_EQ(*peak, *GetParam().dbfs);
    } else if (peak) {
        EXPECT_NEAR(*peak, *GetParam().dbfs, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Peak,
    ::testing::Values(PeakCase{"no_audio", {}, std::nullopt},
                      PeakCase{"silence", {0, 0, 0}, -std::numeric_limits<double>::infinity()},
                      PeakCase{"most_negative_is_full_scale", {0, -32768, 5}, 0.0},
                      PeakCase{"half_scale_either_sign", {100, -16384, 16000}, -6.02},
                      PeakCase{"one_step", {1}, -90.31}),
    [](const ::testing::TestParamInfo<PeakCase>& c) { return std::string(c.param.name); });

TEST(SampleLevels, ASineHasItsKnownPeakAndLoudness)
{
    // A 1 kHz sine at half scale: -6.02 dBFS peak, and (K-weighting is
    // about +0.7 dB at 1 kHz) -3.01 - 6.02 - 0.691 + 0.7 ≈ -9.0 LUFS.
    const auto entry = entryOf(sbftest::blockWith({.sampleRate = 22050, .byteRate = 44100}, sineAudio(0.5, 1.0, 22050)));
    const auto levels = cv::sampleLevels(entry, true, true);
    ASSERT_TRUE(levels.peak && levels.loudness);
    EXPECT_NEAR(*levels.peak, -6.02, 0.01);
    EXPECT_NEAR(*levels.loudness, -9.0, 0.3);
}

TEST(SampleLevels, ShortSoundsHaveALoudnessAtEveryRate)
{
    // Shorter than 400 ms, looped to one gating block, at rates whose 100 ms
    // is no whole number of frames too.
    for (const std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        const auto entry = entryOf(sbftest::blockWith({.sampleRate = rate, .byteRate = rate * 2}, sineAudio(0.5, 0.3, rate)));
        const auto loudness = cv::sampleLevels(entry, false, true).loudness;
        ASSERT_TRUE(loudness.has_value()) << rate;
        EXPECT_NEAR(*loudness, -9.0, 1.0) << rate;
    }
}

TEST(SampleLevels, RatesTheMeterCannotTakeGiveNoLoudness)
{
    // At 16 and 17 Hz libebur128 writes past its buffers (the sanitizer
    // build sees it); an archive may declare any rate.
    for (const std::uint32_t rate : {1u, 15u, 16u, 17u}) {
        const auto entry = entryOf(sbftest::blockWith({.sampleRate = rate, .byteRate = rate * 2}, sineAudio(0.5, 300.0, rate)));
        EXPECT_FALSE(cv::sampleLevels(entry, true, true).loudness.has_value()) << rate;
    }
    const auto entry = entryOf(sbftest::blockWith({.sampleRate = 18, .byteRate = 36}, sineAudio(0.5, 300.0, 18)));
    EXPECT_TRUE(cv::sampleLevels(entry, false, true).loudness.has_value());
}

TEST(SampleLevels, MeasuresOnlyWhatIsAsked)
{
    const auto entry = entryOf(sbftest::blockWith({}, sineAudio(0.5, 0.2, 22050)));
    EXPECT_FALSE(cv::sampleLevels(entry, true, false).loudness.has_value());
    EXPECT_FALSE(cv::sampleLevels(entry, false, true).peak.has_value());
    EXPECT_TRUE(cv::sampleLevels(entry, false, true).loudness.has_value());
}

TEST(SampleLevels, AudioTheyCannotReadHasNone)
{
    // 24-bit audio, no audio at all, no rate (loudness only), a bare entry.
    const auto wide = entryOf(sbftest::blockWith({.blockAlign = 3, .bitsPerSample = 24}, sbftest::noise(96, 3)));
    const auto empty = entryOf(sbftest::blockWith({}, {}));
    const auto noRate = entryOf(sbftest::blockWith({.sampleRate = 0}, sineAudio(0.5, 0.1, 22050)));
    for (const auto& entry : {wide, empty}) {
        const auto levels = cv::sampleLevels(entry, true, true);
        EXPECT_FALSE(levels.peak || levels.loudness);
    }
    EXPECT_FALSE(cv::sampleLevels(noRate, true, true).loudness.has_value());
    EXPECT_TRUE(cv::sampleLevels(noRate, true, true).peak.has_value());
    const auto bare = cv::sampleLevels(sbf::SampleEntry{}, true, true);
    EXPECT_FALSE(bare.peak || bare.loudness);
}

} // namespace
