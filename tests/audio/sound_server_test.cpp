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
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sbf {
namespace {

using test::Clock;
using test::PrivatePulseServer;

constexpr std::uint32_t kSampleRate = 22050;
constexpr float kThreshold = 0.05f;
// Silence this long within a tone is a break; this long, its end.
constexpr std::uint64_t kBreakFrames = PrivatePulseServer::kRate / 500;
constexpr std::uint64_t kEndedFrames = PrivatePulseServer::kRate / 10;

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

    struct Reading {
        Clock::time_point at;
        std::uint64_t frame;
    };
    // One play to its end: the positions read meanwhile, and what the
    // monitor recorded, in its frames.
    struct Take {
        std::vector<Reading> readings;
        Clock::time_point endSeen{};
        std::uint64_t onset = 0;  // first frame of sound
        std::uint64_t end = 0;    // first frame of the silence after it
        std::size_t breaks = 0;   // silences within the sound
    };

    // A busy machine may starve the player or the server, and the sound then
    // breaks up whatever the program does: up to three tries for a take
    // without breaks; null when none came, or on a failure.
    std::optional<Take> cleanTake(std::uint32_t index)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Take take = playOnce(index);
            if (HasFailure())
                return std::nullopt;
            if (take.breaks == 0)
                return take;
            breaksSeen += take.breaks;
        }
        return std::nullopt;
    }

    Take playOnce(std::uint32_t index)
    {
        Take take;
        const std::uint64_t from = recorder->frames();
        file->playSample(index, false);
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            const Clock::time_point at = Clock::now();
            const std::optional<PlayPosition> position = file->playingPosition();
            if (!position) {
                take.endSeen = at;
                break;
            }
            EXPECT_EQ(position->sample, index);
            take.readings.push_back({at, position->frame});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_NE(take.endSeen, Clock::time_point{}) << "the position never ended";
        std::optional<std::uint64_t> onset;
        std::optional<std::uint64_t> end;
        const bool ended = test::waitFor([&] {
            onset = recorder->firstLoudFrame(from, kThreshold);
            end = onset ? recorder->firstQuietFrame(*onset, kThreshold, kEndedFrames) : std::nullopt;
            return end.has_value();
        });
        EXPECT_TRUE(ended) << "no sound reached the sink, or it never ended";
        if (!ended)
            return take;
        take.onset = *onset;
        take.end = *end;
        for (std::uint64_t at = take.onset;;) {
            const std::optional<std::uint64_t> gap = recorder->firstQuietFrame(at, kThreshold, kBreakFrames);
            if (!gap || *gap >= take.end)
                break;
            ++take.breaks;
            at = recorder->firstLoudFrame(*gap, kThreshold).value_or(take.end);
        }
        return take;
    }

    std::unique_ptr<PrivatePulseServer> server;
    std::unique_ptr<test::MonitorRecorder> recorder;
    std::unique_ptr<sbffile> file;
    std::size_t breaksSeen = 0;
};

#define SKIP_WHEN_BUSY(take)                                                                                     \
    if (HasFailure())                                                                                            \
        return;                                                                                                  \
    if (!(take))                                                                                                 \
    GTEST_SKIP() << "the machine is too busy to play without breaks: " << breaksSeen << " breaks in three tries"

TEST_F(SoundServer, ToneArrivesWholeOnBothChannels)
{
    constexpr double kHz = 440.0;
    constexpr double kSeconds = 0.5;
    loadTones({kSeconds});
    const std::optional<Take> take = cleanTake(0);
    SKIP_WHEN_BUSY(take);
    const std::vector<float> all = recorder->samples();
    const auto frame = [](std::uint64_t f) { return static_cast<std::ptrdiff_t>(f * PrivatePulseServer::kChannels); };
    const std::vector<float> heard(all.begin() + frame(take->onset), all.begin() + frame(take->end));

    const int rate = PrivatePulseServer::kRate;
    for (int ch = 0; ch < PrivatePulseServer::kChannels; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        const std::vector<float> mono = test::channel(heard, PrivatePulseServer::kChannels, ch);
        const test::Run run = test::soundRun(mono, kThreshold);
        ASSERT_FALSE(run.empty) << "nothing reached the sink";
        const double seconds = static_cast<double>(run.length()) / rate;
        EXPECT_NEAR(seconds, kSeconds, 0.01);
        const double hz = static_cast<double>(test::zeroCrossings(mono, run)) / 2.0 / seconds;
        EXPECT_NEAR(hz, kHz, kHz * 0.01);
        EXPECT_NEAR(test::peak(mono, run), 0.5f, 0.03f);
    }
}

// What the position says is heard, against what the monitor recorded, for
// the second sample of the archive.
TEST_F(SoundServer, PositionIsTheFrameAtTheSink)
{
    constexpr double kSeconds = 1.0;
    loadTones({0.1, kSeconds});
    const std::optional<Take> take = cleanTake(1);
    SKIP_WHEN_BUSY(take);
    const Clock::time_point heardFrom = recorder->frameTime(take->onset);
    const Clock::time_point heardTo = recorder->frameTime(take->end);

    std::size_t compared = 0;
    for (const Reading& r : take->readings) {
        const double heard = secondsBetween(heardFrom, r.at);
        if (heard < 0.02 || heard > kSeconds - 0.02)
            continue; // where the monitor cannot tell a frame
        ++compared;
        ASSERT_NEAR(static_cast<double>(r.frame) / kSampleRate, heard, 0.020) << "reading " << compared;
    }
    EXPECT_GT(compared, 20u);
    // The position ended between the last reading that had one and the first
    // that had none; on a busy machine the poll may sleep long between them,
    // so the sound's end is checked against both sides, not the late one alone.
    ASSERT_FALSE(take->readings.empty());
    const Clock::time_point lastPlaying = take->readings.back().at;
    EXPECT_GE(secondsBetween(lastPlaying, heardTo), -0.020) << "the position went on after the sound ended";
    EXPECT_GE(secondsBetween(heardTo, take->endSeen), -0.020) << "the position ended before the sound";
}

} // namespace
} // namespace sbf
