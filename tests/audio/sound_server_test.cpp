// The sound as users hear it: through a PulseAudio server of the test's own,
// recorded from its sink's monitor. Skipped where no such server can start.
#include "sbffile.h"

#include "audio_engine.h"
#include "audio_fixtures.h"
#include "private_pulse_server.h"
#include "sample_header.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sbf {
namespace {

using test::Clock;
using test::PrivatePulseServer;

constexpr std::uint32_t kSampleRate = 22050;
constexpr float kThreshold = 0.05f;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class SoundServer : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<PrivatePulseServer>();
        if (!server->running())
            GTEST_SKIP() << "no private PulseAudio server could start: " << server->failure();
        recorder = std::make_unique<test::MonitorRecorder>(*server);
        if (!recorder->start())
            GTEST_SKIP() << "the private PulseAudio server cannot be recorded: " << recorder->failure();
        test::useDriver("pulseaudio");
        // The archive ends the process when sound cannot start; fail instead.
        {
            std::unique_ptr<audio::AudioEngine> probe = audio::AudioEngine::create();
            ASSERT_TRUE(probe && probe->createMasteringVoice()) << "SDL cannot play through " << server->address();
        }
        // The device's own format, as a user gets it.
        file = std::make_unique<sbffile>();
    }

    void TearDown() override
    {
        file.reset();
        recorder.reset();
        server.reset();
    }

    void loadTones(std::initializer_list<double> seconds)
    {
        std::vector<std::vector<std::uint8_t>> blocks;
        for (const double s : seconds)
            blocks.push_back(test::block(test::pcm16Mono(kSampleRate), kCodeData,
                                         test::toBytes(test::tone(440, s, kSampleRate, 0.5))));
        test::loadBlocks(*file, blocks);
    }

    std::unique_ptr<PrivatePulseServer> server;
    std::unique_ptr<test::MonitorRecorder> recorder;
    std::unique_ptr<sbffile> file;
};

// The longest stretch of a run that stays near zero: a dropout in a tone.
std::size_t longestHush(const std::vector<float>& mono, const test::Run& run)
{
    std::size_t longest = 0;
    std::size_t current = 0;
    for (std::size_t i = run.first; !run.empty && i <= run.last; ++i) {
        current = std::fabs(mono[i]) < 0.01f ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

TEST_F(SoundServer, ToneArrivesWholeOnBothChannels)
{
    constexpr double kHz = 440.0;
    constexpr double kSeconds = 0.5;
    loadTones({kSeconds});
    const std::size_t from = recorder->frames();
    file->playSample(0, false);
    ASSERT_TRUE(test::waitFor([&] { return !file->playingPosition(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recorder->stop();
    const std::vector<float> all = recorder->samples();
    const std::vector<float> heard(all.begin() + static_cast<std::ptrdiff_t>(from * PrivatePulseServer::kChannels),
                                   all.end());

    const int rate = PrivatePulseServer::kRate;
    for (int ch = 0; ch < PrivatePulseServer::kChannels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        const std::vector<float> mono = test::channel(heard, PrivatePulseServer::kChannels, ch);
        const test::Run run = test::soundRun(mono, kThreshold);
        ASSERT_FALSE(run.empty) << "nothing reached the sink";
        EXPECT_NEAR(static_cast<double>(run.length()) / rate, kSeconds, 0.01);
        const double hz = static_cast<double>(test::zeroCrossings(mono, run)) / 2.0 / kSeconds;
        EXPECT_NEAR(hz, kHz, kHz * 0.01);
        EXPECT_NEAR(test::peak(mono, run), 0.5f, 0.03f);
        EXPECT_LT(longestHush(mono, run), static_cast<std::size_t>(rate / 1000)) << "the tone broke off";
    }
}

// What the position says is heard, against what the monitor recorded, while
// a second sample of the archive plays to its end.
TEST_F(SoundServer, PositionIsTheFrameAtTheSink)
{
    constexpr double kSeconds = 1.0;
    loadTones({0.1, kSeconds});
    struct Reading {
        Clock::time_point at;
        std::uint64_t frame;
    };
    std::vector<Reading> readings;
    const std::size_t from = recorder->frames();
    file->playSample(1, false);
    Clock::time_point endSeen{};
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        const Clock::time_point at = Clock::now();
        const std::optional<PlayPosition> position = file->playingPosition();
        if (!position) {
            endSeen = at;
            break;
        }
        ASSERT_EQ(position->sample, 1u);
        readings.push_back({at, position->frame});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(endSeen, Clock::time_point{}) << "the position never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const std::optional<std::uint64_t> onset = recorder->firstLoudFrame(from, kThreshold);
    ASSERT_TRUE(onset) << "nothing reached the sink";
    const std::optional<std::uint64_t> end = recorder->firstQuietFrame(*onset, kThreshold, PrivatePulseServer::kRate / 50);
    ASSERT_TRUE(end);
    const Clock::time_point heardFrom = recorder->frameTime(*onset);
    const Clock::time_point heardTo = recorder->frameTime(*end);

    std::size_t compared = 0;
    for (const Reading& r : readings) {
        const double heard = secondsBetween(heardFrom, r.at);
        if (heard < 0.02 || heard > kSeconds - 0.02)
            continue; // where the monitor cannot tell a frame
        ++compared;
        const double claimed = static_cast<double>(r.frame) / kSampleRate;
        ASSERT_NEAR(claimed, heard, 0.020) << "reading " << compared;
    }
    EXPECT_GT(compared, 20u);
    EXPECT_NEAR(secondsBetween(heardTo, endSeen), 0.0, 0.020) << "the position ended apart from the sound";
}

} // namespace
} // namespace sbf
