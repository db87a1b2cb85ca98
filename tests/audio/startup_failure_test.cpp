// Start-up of the engine in a child process: with no usable audio the
// process says why and ends with status 0.
#include <gtest/gtest.h>

#include <ostream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildResult {
    int status = -1;
    std::string err;
};

bool dropped(const char* entry)
{
    // Our own audio settings, and no display: a message box there would wait
    // for a click.
    for (const char* name : {"SDL_AUDIODRIVER=", "SDL_DISKAUDIOFILE=", "DISPLAY=", "WAYLAND_DISPLAY="}) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    }
    return false;
}

ChildResult runChild(const std::vector<std::string>& settings, const char* argument = nullptr)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!dropped(*e))
            env.emplace_back(*e);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::string path = SBF_STARTUP_CHILD;
    std::string arg = argument ? argument : "";
    char* argv[] = {path.data(), argument ? arg.data() : nullptr, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);

    ChildResult result;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

constexpr const char* kMessage = "Error initialising audio playback. Program will now close.";

struct StartupCase {
    friend void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> settings;
};

class StartupFailure : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupFailure, SaysSoAndExitsWithZero)
{
    const ChildResult result = runChild(GetParam().settings);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(kMessage), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    NoAudio, StartupFailure,
    testing::Values(
        // SDL's audio subsystem cannot start: the engine is not created.
        StartupCase{"UnknownDriver", {"SDL_AUDIODRIVER=no-such-driver"}},
        // The subsystem starts but the device cannot open: no output voice.
        StartupCase{"DeviceCannotOpen",
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent-directory/sbf-audio.raw"}}),
    [](const testing::TestParamInfo<StartupCase>& p) { return std::string(p.param.name); });

// The editor shows the failure its own way: the text goes to the caller's
// reporter only, and the exit status stays 0.
TEST(Startup, FailureGoesToTheCallersReporter)
{
    const ChildResult result = runChild({"SDL_AUDIODRIVER=no-such-driver"}, "caller");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, std::string("caller's reporter: ") + kMessage + "\n");
}

// The harness itself: with a working driver the child gets past start-up.
TEST(Startup, SucceedsWithAWorkingDriver)
{
    const ChildResult result = runChild({"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err.find(kMessage), std::string::npos) << result.err;
}

} // namespace
