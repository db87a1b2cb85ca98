// find --listen against a PulseAudio daemon of the test's own: a sample
// played into its null sink with paplay, music playing beside it, named
// from the sink's monitor.
#include "private_pulse_server.h"
#include "synthetic_sounds.h"
#include "tone_files.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Each paplay gets this process's environment through posix_spawnp.
extern char** environ;

namespace {

using namespace sbftest;
using tooltest::runTool;
constexpr int kRate = 22050;

// paplay FILE over and over until stopped.
class Player {
public:
    // Members start in declaration order, so file_ and stop_ are set before the thread runs run().
    explicit Player(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
    ~Player()
    {
        // The thread checks stop_ only between plays, so destruction waits for the current paplay
        // to end.
        stop_ = true;
        thread_.join();
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

private:
    void run()
    {
        while (!stop_) {
            std::vector<std::string> args = {"paplay", file_};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = -1;
            // If paplay cannot be spawned, the loop ends quietly and nothing plays.
            if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0)
                return;
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }

    std::string file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(FindListen, NamesWhatTheDesktopPlays)
{
    sbf::test::PrivatePulseServer server;
    // Without a private server the test is skipped rather than failed.
    if (!server.running())
        GTEST_SKIP() << "no private PulseAudio server could start: " << server.failure();
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "game");
    std::vector<std::vector<float>> sounds;
    for (unsigned seed = 0; seed < 6; ++seed)
        sounds.push_back(synthSound(seed + 40, 2.0, kRate));
    writeFile(dir / "game/a.sbf", archiveOf({sounds[0], sounds[1], sounds[2]}, kRate));
    writeFile(dir / "game/b.sbf", archiveOf({sounds[3], sounds[4], sounds[5]}, kRate));
    // The effect at full level, the music 5 dB under it.
    ASSERT_TRUE(writeSound(dir / "effect.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, sounds[4]));
    auto music = synthMusic(3, 4.0, kRate);
    applyGain(music, -5.0);
    ASSERT_TRUE(writeSound(dir / "music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, music));

    Player effect(dir / "effect.wav");
    Player background(dir / "music.wav");
    // Gives both players time to start before listening begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tooltest::RunOptions pulse;
    pulse.environment = {"SDL_AUDIODRIVER=pulseaudio"};
    // The first run uses the default source and the second names the null sink's monitor.
    for (const std::vector<std::string>& source : {std::vector<std::string>{}, {"--source", "sbf_null.monitor"}}) {
        SCOPED_TRACE(testing::PrintToString(source));
        std::vector<std::string> args = {"find", dir / "game", "--listen", "3", "--index", dir / "index", "--top", "1"};
        args.insert(args.end(), source.begin(), source.end());
        const auto result = runTool(args, pulse);
        ASSERT_EQ(result.status, 0) << result.err;
        // Compares the text before "\tat": archive and label only.
        EXPECT_EQ(result.out.substr(0, result.out.find("\tat")), "b.sbf\tSample 1") << result.out;
    }
    // An unknown source exits with status 1 and an explanation on standard error.
    const auto nowhere = runTool({"find", dir / "game", "--listen", "1", "--source", "no_such_source", "--index",
                                  dir / "index"},
                                 pulse);
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_FALSE(nowhere.err.empty());
}

} // namespace
