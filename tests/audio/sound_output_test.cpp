// The sound that reaches the device, read back from SDL's disk driver.
#include "sbffile.h"

#include "audio_engine.h"
#include "audio_fixtures.h"
#include "byte_order.h"
#include "sample_header.h"
#include "source_voice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sbf {
namespace {

// Every sample built here is 16-bit mono at this rate. Most devices opened below run at 44100 Hz
// stereo, so the engine must resample and widen the channels.
constexpr std::uint32_t kSampleRate = 22050;

// Each test plays through a fresh archive whose device output lands in disk. open must run before
// anything touches file or format, and finish must run before the frames are read.
class SoundOutput : public testing::Test {
protected:
    // Plays through a fresh archive on a disk device of this format.
    void open(const audio::OutputRequest& request)
    {
        // Building the archive with the request starts its engine on the disk device.
        file = std::make_unique<sbffile>(request);
        // This is the format the device actually granted. The tests take rate, channel count and
        // period length from it, not from the request.
        format = file->outputVoice()->format();
    }

    // Ends the engine, which closes the file, and returns its frames.
    std::vector<float> finish()
    {
        // This must come before disk.samples(), or the last frames would not yet be in the file.
        file.reset();
        return disk.samples();
    }

    // disk is declared before file, so it outlives the archive when the fixture is torn down.
    test::DiskOutput disk;
    std::unique_ptr<sbffile> file;
    audio::OutputFormat format;
};

TEST_F(SoundOutput, ToneKeepsPitchAndLengthOnAnotherRateAndChannelCount)
{
    // The first two values ask for 44100 Hz stereo; 441 frames is 10 ms at that rate.
    open({44100, 2, 441});
    ASSERT_EQ(format.rate, 44100);
    ASSERT_EQ(format.channels, 2);
    constexpr double kHz = 440.0;
    constexpr double kSeconds = 0.3;
    // One block holds a 0.3 s tone at half of full scale, with the data chunk code.
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kSampleRate), kCodeData,
                                         test::toBytes(test::tone(kHz, kSeconds, kSampleRate, 0.5)))});
    file->playSample(0, false);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    const std::vector<float> out = finish();

    for (int ch = 0; ch < format.channels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        const std::vector<float> mono = test::channel(out, format.channels, ch);
        // The sounding part of the channel, judged against a threshold of 0.05.
        const test::Run run = test::soundRun(mono, 0.05f);
        ASSERT_FALSE(run.empty) << "no sound reached the device";
        const double expectedFrames = kSeconds * format.rate;
        // At 44100 Hz, 0.3 s is 13230 frames. One period's worth of frames (441) is allowed either
        // way.
        EXPECT_NEAR(static_cast<double>(run.length()), expectedFrames, format.periodFrames);
        const double seconds = static_cast<double>(run.length()) / format.rate;
        // Each cycle crosses zero twice. So 132 cycles in 0.3 s give 264 crossings, and 264 / 2 /
        // 0.3 = 440 Hz.
        const double hz = static_cast<double>(test::zeroCrossings(mono, run)) / 2.0 / seconds;
        EXPECT_NEAR(hz, kHz, kHz * 0.01);
        // The amplitude of 0.5 must survive conversion and resampling to within 0.03.
        EXPECT_NEAR(test::peak(mono, run), 0.5f, 0.03f);
    }
}

TEST_F(SoundOutput, StoppedSampleFallsSilent)
{
    open({44100, 2, 441});
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kSampleRate), kCodeData,
                                         test::toBytes(test::tone(440, 2.0, kSampleRate, 0.5)))});
    file->playSample(0, false);
    // Waiting until bytes are consumed makes the stop land in mid-play, not before the voice
    // starts.
    ASSERT_TRUE(test::waitFor([&] { return file->currentVoice()->bytesConsumed() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    file->stopSample();
    // Counting periods from here and waiting for more than five further ones puts several periods
    // of post-stop output into the file.
    const std::uint64_t periods = file->engine()->periodsMixed();
    ASSERT_TRUE(test::waitFor([&] { return file->engine()->periodsMixed() > periods + 5; }));
    const std::vector<float> out = finish();

    const std::vector<float> mono = test::channel(out, format.channels, 0);
    const test::Run run = test::soundRun(mono, 0.05f);
    ASSERT_FALSE(run.empty);
    // The whole tone would last 88200 frames, so a run under 44100 shows that the stop cut it
    // short.
    EXPECT_LT(run.length(), static_cast<std::size_t>(format.rate)) << "the tone ran on well past the stop";
    // One period of grace after the last loud frame covers the period being mixed when the stop
    // came, including its tail below the threshold.
    const std::size_t quietFrom = run.last + static_cast<std::size_t>(format.periodFrames);
    // At least three periods must follow the grace period, or the silence check below would prove
    // little.
    ASSERT_GT(mono.size(), quietFrom + 3 * static_cast<std::size_t>(format.periodFrames));
    // Exact zeros, not merely quiet frames: a stopped voice adds nothing to the mix.
    for (std::size_t i = quietFrom; i < mono.size(); ++i)
        ASSERT_EQ(mono[i], 0.0f) << "frame " << i;
}

// Loudness, in 5 ms windows: 2 loud, 1 soft, 0 silent.
std::vector<int> envelope(const std::vector<float>& mono, int rate)
{
    // A window is 5 ms: 220 frames at 44100 Hz, after integer division. Frames left over at the
    // end that cannot fill a window are dropped.
    const auto window = static_cast<std::size_t>(rate / 200);
    std::vector<int> levels;
    for (std::size_t at = 0; at + window <= mono.size(); at += window) {
        test::Run whole{at, at + window - 1, false};
        const float p = test::peak(mono, whole);
        // In the restart test the tones at 0.8 and 0.2 land at levels 2 and 1.
        levels.push_back(p > 0.5f ? 2 : p > 0.05f ? 1 : 0);
    }
    return levels;
}

struct Segment {
    int level;
    std::size_t windows;
};

// Merges equal neighbouring levels into counted stretches. For example, {2,2,1,1,1,0} becomes
// {2:2},{1:3},{0:1}.
std::vector<Segment> segments(const std::vector<int>& levels)
{
    std::vector<Segment> out;
    for (const int level : levels) {
        if (out.empty() || out.back().level != level)
            out.push_back({level, 0});
        ++out.back().windows;
    }
    return out;
}

// A sample that starts loud for 100 ms and goes on soft for 500 ms, played
// again 250 ms in: the loud start must be heard twice, the first play cut off.
TEST_F(SoundOutput, SecondPlayRestartsFromTheBeginning)
{
    open({44100, 2, 441});
    // 0.1 s at 0.8 followed by 0.5 s at 0.2 gives 2205 loud and 11025 soft samples.
    std::vector<std::int16_t> samples = test::tone(440, 0.1, kSampleRate, 0.8);
    const std::vector<std::int16_t> soft = test::tone(440, 0.5, kSampleRate, 0.2);
    samples.insert(samples.end(), soft.begin(), soft.end());
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kSampleRate), kCodeData, test::toBytes(samples))});

    file->playSample(0, false);
    // The count is in bytes, not frames: 22050 / 4 = 5512 frames, at 2 bytes each, is 11024 bytes,
    // about 250 ms.
    const std::uint64_t quarterSecond = kSampleRate / 4 * 2;
    ASSERT_TRUE(test::waitFor([&] { return file->currentVoice()->bytesConsumed() >= quarterSecond; }));
    file->playSample(0, false);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    std::vector<Segment> found = segments(envelope(test::channel(finish(), format.channels, 0), format.rate));

    // Silence before and after; a window may straddle a change of level.
    while (!found.empty() && found.front().level == 0)
        found.erase(found.begin());
    while (!found.empty() && found.back().level == 0)
        found.pop_back();
    // A period may pass between the end of the first voice and the start of
    // the second, when the audio thread runs in between.
    const std::size_t periodWindows = static_cast<std::size_t>(format.periodFrames / (format.rate / 200)) + 1;
    // At 44100 Hz this is 441 / 220 + 1 = 3 windows. A silent stretch that short between the plays
    // is dropped.
    std::erase_if(found, [&](const Segment& s) { return s.level == 0 && s.windows <= periodWindows; });
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].level, 2);
    // 0.1 s is 20 windows of 5 ms; ±2 allows for windows that straddle the edges.
    EXPECT_NEAR(static_cast<double>(found[0].windows), 20, 2);
    EXPECT_EQ(found[1].level, 1);
    // The soft part alone is 100 windows. A restart at about 250 ms leaves roughly 30 of them.
    EXPECT_LT(found[1].windows, 90u) << "the first play was not cut off";
    EXPECT_EQ(found[2].level, 2);
    EXPECT_NEAR(static_cast<double>(found[2].windows), 20, 2);
    EXPECT_EQ(found[3].level, 1);
    // The second play runs out in full: 0.5 s is 100 windows.
    EXPECT_NEAR(static_cast<double>(found[3].windows), 100, 3);
}

// A header whose chunk code is not "data" is mended in the image, and the
// mend reaches the device: 01 00 00 00 in place of the first two frames.
class ChunkCodeSound : public SoundOutput, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(ChunkCodeSound, FirstFourDataBytes)
{
    // The device runs at the sample's own rate, mono, so frames pass through unresampled and can
    // be compared exactly.
    open({static_cast<int>(kSampleRate), 1, 220});
    // 0x4000 is 16384, half of 32768, so each frame should read back as 0.5.
    const std::vector<std::int16_t> half(200, 0x4000);
    test::loadBlocks(*file, {test::block(test::pcm16Mono(kSampleRate), GetParam(), test::toBytes(half))});
    // Some silence first, so that the frames before the sound can be read.
    ASSERT_TRUE(test::waitFor([&] { return file->engine()->periodsMixed() >= 2; }));
    file->playSample(0, false);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    const std::vector<float> out = finish();

    // A threshold of 0.25 keeps the mended value 1/32768 outside the run while catching the 0.5
    // frames.
    const test::Run run = test::soundRun(out, 0.25f);
    ASSERT_FALSE(run.empty);
    // The run must start at frame 2 or later, so the two frames before it exist to inspect.
    ASSERT_GE(run.first, 2u);
    const bool mended = GetParam() != kCodeData;
    // When mended, the first four data bytes, two frames, become 01 00 00 00, leaving 198 frames
    // at 0.5.
    EXPECT_EQ(run.length(), mended ? 198u : 200u);
    EXPECT_EQ(out[run.first], 0.5f);
    EXPECT_EQ(out[run.first - 1], 0.0f);
    // Read little-endian, 01 00 is the 16-bit value 1, which the device gets as 1/32768.
    EXPECT_EQ(out[run.first - 2], mended ? 1.0f / 32768.0f : 0.0f);
}

// The cases are the data code itself, two other codes and zero. Each test is named after its code.
INSTANTIATE_TEST_SUITE_P(Codes, ChunkCodeSound, testing::Values(kCodeData, kCodeJunk, kCodeCue, 0u),
                         [](const testing::TestParamInfo<std::uint32_t>& p) {
                             const std::uint32_t code = p.param;
                             return code == kCodeData ? std::string("Data")
                                    : code == kCodeJunk ? std::string("Junk")
                                    : code == kCodeCue  ? std::string("Cue")
                                                        : std::string("None");
                         });

// Every bit depth reaches the device as the same values; 24-bit is widened
// by hand, the others are SDL's own conversions.
struct DepthCase {
    // Lets gtest show a case by its name in failure output.
    friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::uint16_t bits;
    std::vector<std::uint8_t> frame; // one frame each of 0.5, -0.25, 0.125, -1
};

// Unlike the SoundOutput tests, each test here builds an engine and voice directly, without an
// archive.
class BitDepthSound : public testing::TestWithParam<DepthCase> {};

TEST_P(BitDepthSound, ConvertsExactly)
{
    test::DiskOutput disk;
    auto engine = audio::AudioEngine::create();
    ASSERT_NE(engine, nullptr);
    // The mastering voice is mono at the source's rate, so the only conversion is the bit depth.
    ASSERT_NE(engine->createMasteringVoice({static_cast<int>(kSampleRate), 1, 220}), nullptr);
    audio::SourceVoice* voice = engine->createSourceVoice(test::pcmFormat(GetParam().bits, 1, kSampleRate));
    ASSERT_NE(voice, nullptr);
    std::vector<std::uint8_t> audio;
    // Repeating the four-frame pattern 100 times gives 400 frames.
    for (int i = 0; i < 100; ++i)
        audio.insert(audio.end(), GetParam().frame.begin(), GetParam().frame.end());
    ASSERT_TRUE(voice->submitBuffer(audio));
    voice->start();
    ASSERT_TRUE(test::waitFor([&] { return !voice->isPlaying(); }));
    // Ends the engine before the file is read, as finish() does.
    engine.reset();
    const std::vector<float> out = disk.samples();

    // With a threshold of zero the run spans the first to the last nonzero frame. Every pattern
    // frame is nonzero, so it covers exactly the 400 frames.
    const test::Run run = test::soundRun(out, 0.0f);
    ASSERT_FALSE(run.empty);
    ASSERT_EQ(run.length(), 400u);
    const float expected[] = {0.5f, -0.25f, 0.125f, -1.0f};
    // SDL scales 24 and 32-bit samples by 1/8388607, not by a power of two.
    for (std::size_t i = 0; i < run.length(); ++i)
        ASSERT_NEAR(out[run.first + i], expected[i % 4], 1e-6) << "frame " << i;
}

// Each frame is bits/8 little-endian bytes, four frames per case. The cases are named by their
// name field.
INSTANTIATE_TEST_SUITE_P(Depths, BitDepthSound,
                         testing::Values(DepthCase{"Unsigned8", 8, {0xC0, 0x60, 0x90, 0x00}},
                                         DepthCase{"Signed16", 16, {0x00, 0x40, 0x00, 0xE0, 0x00, 0x10, 0x00, 0x80}},
                                         DepthCase{"Signed24", 24,
                                                   {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x10, 0x00, 0x00,
                                                    0x80}},
                                         DepthCase{"Signed32", 32,
                                                   {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x00,
                                                    0x10, 0x00, 0x00, 0x00, 0x80}}),
                         [](const testing::TestParamInfo<DepthCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace sbf
