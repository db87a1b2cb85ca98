/*
 * Runs the built sbftool as a child process with the given arguments and returns its exit status
 * and everything it wrote to stdout and stderr. The child's stdin is always /dev/null. stdout goes
 * to a pipe or a named file, and stderr to a pipe or a pseudo-terminal. Extra environment entries
 * replace inherited ones of the same name. An optional file-size limit or address-space limit
 * applies to the child alone, and a SIGINT is sent once the interruptWhen callback first returns
 * true. A child still running after 120 s is killed. Setup failures are reported through gtest and
 * return a default result.
 */
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The test process's own environment, copied into the child's by mergedEnvironment.
extern char** environ;

namespace tooltest {
namespace {

// Covers the slowest test; on expiry the child gets SIGKILL and the test fails.
constexpr auto kTimeout = std::chrono::seconds(120);

// Inherited entries whose name an extra entry sets are dropped, and the extra entries are
// appended. For example, with extra {"SDL_AUDIODRIVER=dummy"}, any inherited SDL_AUDIODRIVER=...
// is left out.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& x : extra)
            overridden = overridden || x.starts_with(name + "=");
        if (!overridden)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers point into the given strings, so those strings must outlive the spawn and must not
// be changed in between. The trailing null ends the list as exec and posix_spawn require.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// The limit is inherited at spawn; the test process holds it only meanwhile.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, leaving the hard limit as it was, so the destructor can
    // raise it back.
    explicit FileSizeLimit(const std::optional<std::uint64_t>& limit) : active_(limit.has_value())
    {
        if (!active_)
            return;
        // Past the limit a write fails with EFBIG instead of killing the writer.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // A SIG_IGN disposition survives exec, so the child also keeps ignoring SIGXFSZ.
        rlimit lowered = old_;
        lowered.rlim_cur = static_cast<rlim_t>(*limit);
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        if (!active_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Not copyable, so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool active_;
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// ends[0] the side the test reads, ends[1] the terminal the child writes to.
bool openTerminal(std::array<int, 2>& ends)
{
    ::close(ends[0]);
    ::close(ends[1]);
    // On success, ends[0] becomes the master side the test reads and ends[1] the terminal side
    // given to the child as stderr.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return false;
    ends = {master, terminal};
    return true;
}

} // namespace

RunResult runTool(const std::vector<std::string>& args, const RunOptions& options)
{
    RunResult result;
    std::array<int, 2> outPipe{};
    std::array<int, 2> errPipe{};
    // O_CLOEXEC keeps the test's pipe ends out of the child. dup2 onto descriptors 1 and 2 clears
    // the flag, so only those copies survive exec.
    if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }

    if (options.stderrTerminal && !openTerminal(errPipe)) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null, the tool reads end of file at once and never waits for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.stdoutFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    // argv[0] is the tool's path.
    std::vector<std::string> argStrings{SBFTOOL_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = mergedEnvironment(options.environment);
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);

    pid_t pid = -1;
    int spawned = 0;
    if (options.addressSpaceLimit) {
        // posix_spawn cannot lower a limit in the child alone; between fork
        // and exec only async-signal-safe calls are made.
        const rlimit cap{static_cast<rlim_t>(*options.addressSpaceLimit), static_cast<rlim_t>(*options.addressSpaceLimit)};
        // Opened before fork so the child only has to dup2 it. If this open fails, that dup2 fails
        // and the child exits with 127.
        const int stdoutFd = options.stdoutFile.empty()
                                 ? outPipe[1]
                                 : ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid = ::fork();
        if (pid == 0) {
            const int devNull = ::open("/dev/null", O_RDONLY);
            // Exit status 127 marks a child that failed before exec.
            if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
                ::setrlimit(RLIMIT_AS, &cap) != 0)
                ::_exit(127);
            ::execve(SBFTOOL_PATH, argv.data(), envp.data());
            ::_exit(127);
        }
        spawned = pid < 0 ? errno : 0;
        if (!options.stdoutFile.empty() && stdoutFd >= 0)
            ::close(stdoutFd);
    } else {
        // The limit lasts only while posix_spawn runs: the child inherits it, and the destructor
        // restores the test's own.
        const FileSizeLimit limit(options.fileSizeLimit);
        spawned = posix_spawn(&pid, SBFTOOL_PATH, &actions, nullptr, argv.data(), envp.data());
    }
    // The write ends must be closed here. Otherwise the reads below would never see end of file
    // after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << SBFTOOL_PATH << ": " << std::strerror(spawned);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }

    // Read both pipes together so that a full one never blocks the child.
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    // sinks[i] receives what arrives on fds[i]: index 0 is stdout, index 1 is stderr.
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    bool timedOut = false;
    bool interruptSent = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // Until the interrupt is sent, poll wakes every 5 ms to ask interruptWhen again. After
        // that it waits up to the time left.
        const bool watching = options.interruptWhen && !interruptSent;
        if (watching && options.interruptWhen()) {
            ::kill(pid, SIGINT);
            interruptSent = true;
        }
        const int wait = watching ? 5 : static_cast<int>(left.count());
        const int ready = ::poll(fds.data(), fds.size(), wait);
        // A signal interrupting poll is not an error; the loop retries with a recomputed timeout.
        if (ready < 0 && errno == EINTR)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // Data is appended in arrival order. The stream is closed on end of file or any read
            // error other than EINTR.
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A terminal reads EIO, not end of file, once the child is gone.
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // Only after a timeout can a descriptor still be open here.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (timedOut) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << "sbftool did not finish within the time allowed";
    }

    int status = 0;
    // waitpid also reaps a child killed after the timeout, so no zombie is left.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports 128 plus its number, as shells do: SIGINT gives 130 and
    // SIGKILL gives 137.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

} // namespace tooltest
