// The playing position that the waveform's cursor follows, and playing from a
// chosen frame: under the dummy driver for the clock, the disk driver for the
// sound that reaches the device.
#include "sbffile.h"

#include "audio_engine.h"
#include "audio_fixtures.h"
#include "sample_header.h"
#include "source_voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace sbf {
namespace {

class PlayPosition : public testing::TestWithParam<std::uint32_t> {};

// The position advances at the sample's own rate, whatever the device's.
TEST_P(PlayPosition, AdvancesAtTheSampleRate)
{
    const std::uint32_t rate = GetParam();
    test::useDriver("dummy");
    sbffile file(audio::OutputRequest{48000, 2, 480});
    test::loadBlocks(file, {test::block(test::pcm16Mono(rate), kCodeData,
                                        test::toBytes(test::tone(440, 3.0, rate, 0.5)))});
    EXPECT_FALSE(file.playingFrame());
    file.playSample(0, false);
    ASSERT_EQ(file.playingIndex(), 0u);
    ASSERT_TRUE(test::waitFor([&] { return file.playingFrame().value_or(0) > 0; }));
    // Measured against the device's own clock (the periods it has taken), so
    // that a busy machine slowing the audio thread slows both alike.
    const auto firstFrame = *file.playingFrame();
    const auto firstPeriods = file.engine()->periodsMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const auto lastFrame = file.playingFrame();
    const auto lastPeriods = file.engine()->periodsMixed();
    ASSERT_TRUE(lastFrame);
    const double deviceSeconds = static_cast<double>(lastPeriods - firstPeriods) * 480 / 48000;
    ASSERT_GT(deviceSeconds, 0.1);
    const double expected = deviceSeconds * rate;
    // The converter takes its input in chunks: allow one period and a little.
    EXPECT_NEAR(static_cast<double>(*lastFrame - firstFrame), expected, expected * 0.05 + rate * 0.02)
        << "frames " << firstFrame << " to " << *lastFrame << " over " << deviceSeconds << " s of output";

    file.stopSample();
    EXPECT_FALSE(file.playingFrame());
    EXPECT_FALSE(file.playingIndex());
}

INSTANTIATE_TEST_SUITE_P(Rates, PlayPosition, testing::Values(8000u, 22050u, 44100u));

TEST(PlayFrom, PositionStartsAtTheFrameAndPastTheEndPlaysNothing)
{
    test::useDriver("dummy");
    sbffile file(audio::OutputRequest{48000, 2, 480});
    constexpr std::uint32_t kRate = 22050;
    test::loadBlocks(file, {test::block(test::pcm16Mono(kRate), kCodeData,
                                        test::toBytes(test::tone(440, 2.0, kRate, 0.5)))});
    file.playSampleFrom(0, kRate);
    ASSERT_TRUE(file.playingFrame());
    EXPECT_GE(*file.playingFrame(), kRate);
    EXPECT_LT(*file.playingFrame(), kRate + kRate / 2);

    file.playSampleFrom(0, 2 * kRate);
    EXPECT_FALSE(file.isSamplePlaying());
    file.playSampleFrom(0, ~std::uint64_t{0});
    EXPECT_FALSE(file.isSamplePlaying());
    file.playSampleFrom(7, 0);
    EXPECT_FALSE(file.isSamplePlaying());
}

// Half silence, then half tone: played from the middle, the tone reaches the
// device at once and lasts half the sample.
TEST(PlayFrom, TheDeviceHearsOnlyTheTail)
{
    test::useDriver("disk");
    test::DiskOutput disk;
    constexpr std::uint32_t kRate = 22050;
    std::vector<std::int16_t> frames(kRate / 2, 0);
    const auto tone = test::tone(440, 0.5, kRate, 0.5);
    frames.insert(frames.end(), tone.begin(), tone.end());
    auto file = std::make_unique<sbffile>(audio::OutputRequest{44100, 1, 441});
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kRate), kCodeData, test::toBytes(frames))});
    file->playSampleFrom(0, kRate / 2);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    file.reset();
    const std::vector<float> out = disk.samples();
    const test::Run run = test::soundRun(out, 0.05f);
    ASSERT_FALSE(run.empty);
    EXPECT_LT(run.first, 441u * 4) << "the silent half was played";
    EXPECT_NEAR(static_cast<double>(run.length()), 0.5 * 44100, 441 * 2);
}


// A selection in the waveform plays alone: the voice is given the range's
// bytes and nothing else, and the position still counts from the sample's start.
TEST(PlayRange, TheVoiceGetsOnlyTheRange)
{
    test::useDriver("dummy");
    sbffile file(audio::OutputRequest{48000, 2, 480});
    constexpr std::uint32_t kRate = 22050;
    const std::vector<std::uint8_t> audio = test::toBytes(test::tone(440, 2.0, kRate, 0.5));
    test::loadBlocks(file, {test::block(test::pcm16Mono(kRate), kCodeData, audio)});

    struct Case {
        std::uint64_t first, end;
        std::size_t expectedFrames; // 0: nothing plays
    };
    const Case cases[] = {
        {kRate / 2, kRate, kRate / 2},       // inside the sample
        {2 * kRate - 10, ~std::uint64_t{0}, 10}, // past the end: up to the end
        {0, 1, 1},                           // one frame
        {100, 100, 0},                       // empty
        {2 * kRate, 2 * kRate + 5, 0},       // wholly past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.end);
        file.playSampleRange(0, c.first, c.end);
        if (c.expectedFrames == 0) {
            EXPECT_FALSE(file.isSamplePlaying());
            EXPECT_FALSE(file.playingFrame());
            continue;
        }
        ASSERT_TRUE(file.currentVoice());
        const std::span<const std::uint8_t> given = file.currentVoice()->submittedBuffer();
        ASSERT_EQ(given.size(), c.expectedFrames * 2);
        EXPECT_TRUE(std::equal(given.begin(), given.end(), audio.begin() + static_cast<std::ptrdiff_t>(c.first * 2)));
        const auto frame = file.playingFrame();
        ASSERT_TRUE(frame);
        EXPECT_GE(*frame, c.first);
        EXPECT_LT(*frame, c.first + c.expectedFrames);
    }
    // A range plays out and ends on its own.
    file.playSampleRange(0, 0, kRate / 20);
    EXPECT_TRUE(test::waitFor([&] { return !file.playingFrame(); }));
}

// Half a second out of two seconds of tone: the device hears half a second.
TEST(PlayRange, TheDeviceHearsOnlyTheRange)
{
    test::useDriver("disk");
    test::DiskOutput disk;
    constexpr std::uint32_t kRate = 22050;
    auto file = std::make_unique<sbffile>(audio::OutputRequest{44100, 1, 441});
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kRate), kCodeData,
                                         test::toBytes(test::tone(440, 2.0, kRate, 0.5)))});
    file->playSampleRange(0, kRate / 2, kRate);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    file.reset();
    const test::Run run = test::soundRun(disk.samples(), 0.05f);
    ASSERT_FALSE(run.empty);
    EXPECT_NEAR(static_cast<double>(run.length()), 0.5 * 44100, 441 * 2);
}

} // namespace
} // namespace sbf
