/*
 * Runs a private pulseaudio daemon as a child process, serving one null sink through a unix socket
 * in a fresh temporary folder, and records that sink's monitor with parec. The PrivatePulseServer
 * constructor saves and clears the session variables, points HOME, the XDG folders and the client
 * config at the scratch folder, spawns the daemon and waits until its socket accepts connections
 * before it sets PULSE_SERVER. The destructor ends the daemon, restores each saved variable and
 * deletes the folder. MonitorRecorder spawns parec into a pipe; its reader thread appends whole
 * frames to a buffer under a mutex and fixes the steady-clock time of frame zero, and the query
 * methods read that buffer under the same lock. A recorder keeps a reference to its server, so the
 * server must outlive it.
 */
#include "private_pulse_server.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sbf::test {
namespace {

// The daemon's module-null-sink is given this name, and parec records "<name>.monitor", so both
// uses must stay the same.
constexpr const char* kSink = "sbf_null";

// The variables that lead a sound client or daemon to a user's session.
constexpr const char* kSessionVariables[] = {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_CLIENTCONFIG",
                                             "PULSE_RUNTIME_PATH", "PULSE_COOKIE", "XDG_RUNTIME_DIR",
                                             "XDG_CONFIG_HOME", "HOME", "DBUS_SESSION_BUS_ADDRESS"};

// One path serves as the daemon's socket= argument, the readiness probe and address(), so all
// three always agree.
std::string socketPath(const std::string& folder)
{
    return folder + "/native";
}

// A file that cannot be opened yields an empty string rather than an error, which is enough for
// building a failure message.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Spawns argv with this process's environment; stdout to outFd and stderr to
// errFd when not -1.
pid_t spawn(const std::vector<std::string>& args, int outFd, int errFd)
{
    // The pointers borrow from the strings in args, which outlive the posix_spawnp call; argv must
    // end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened close-on-exec, so the child keeps only the copies that dup2 places on descriptors 0,
    // 1 and 2; stdin is always /dev/null, so a child never waits on input.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd >= 0 ? errFd : devNull, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH and returns an error number, which is reduced here to
    // a pid of -1.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(devNull);
    return failed == 0 ? pid : -1;
}

// Polls without blocking: waitpid gives 0 while the child still runs, and gives its pid once the
// child has ended and been reaped.
bool exited(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void end(pid_t pid)
{
    // Guards the -1 stored after a failure: kill with -1 would signal every process the user may
    // signal.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Allows 300 polls of 10 ms, about 3 s, for a clean exit on SIGTERM before SIGKILL and a
    // blocking wait, so no zombie is left behind.
    for (int i = 0; i < 300; ++i) {
        if (exited(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

bool accepts(const std::string& path)
{
    // A successful connect is the sign that the daemon is listening; the probe socket is closed at
    // once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte fewer than sun_path holds, so the zeroed last byte still ends the
    // path.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// "Buffer Latency: 5224 usec" and the like, summed over the first stream.
std::optional<std::chrono::microseconds> parseLatency(const std::string& listing)
{
    std::istringstream lines(listing);
    std::string line;
    // atoll skips the spaces after the key and stops at " usec": "Buffer Latency: 5224 usec" and
    // "Sink Latency: 1000 usec" give 6224 µs.
    long long total = 0;
    int found = 0;
    // Reading stops once two keys have matched, so later streams' lines are not added in; a
    // listing with fewer than two matches gives nullopt.
    while (std::getline(lines, line) && found < 2) {
        for (const char* key : {"Buffer Latency:", "Sink Latency:"}) {
            const std::size_t at = line.find(key);
            if (at != std::string::npos) {
                total += std::atoll(line.c_str() + at + std::strlen(key));
                ++found;
            }
        }
    }
    if (found < 2)
        return std::nullopt;
    return std::chrono::microseconds(total);
}

} // namespace

PrivatePulseServer::PrivatePulseServer()
{
    // mkdtemp fills in the XXXXXX in place, which needs a writable buffer such as the string's
    // data().
    std::string pattern = (std::filesystem::temp_directory_path() / "sbf-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        failure_ = "cannot make a folder for the sound server";
        return;
    }
    folder_ = pattern;

    // Absent variables are saved as nullopt, so the destructor can unset them again; clearing them
    // first keeps the user's session values away from the daemon and from every child spawned
    // later, since spawn passes environ on.
    for (const char* name : kSessionVariables) {
        const char* value = std::getenv(name);
        savedEnv_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    // autospawn = no stops the client library from starting a daemon of its own when it cannot
    // reach this one.
    std::ofstream(folder_ + "/client.conf") << "autospawn = no\n";
    ::setenv("HOME", folder_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", (folder_ + "/client.conf").c_str(), 1);

    // Not daemonised, so that it stays our child and ends with us. It warns
    // when run as root but serves all the same.
    const std::string log = folder_ + "/daemon.log";
    // The daemon's stderr, at error level, goes to this log, whose text becomes the failure
    // message if the start fails.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // -n skips the default script, so only the two modules loaded here run: a null sink at kRate
    // and kChannels in float32le, and the native protocol on the folder's socket with anonymous
    // access; --exit-idle-time=-1 keeps the daemon from exiting when idle.
    pid_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                  "--system=no", "--realtime=yes", "--high-priority=yes", "--log-target=stderr",
                  "--log-level=error",
                  "--load=module-null-sink sink_name=" + std::string(kSink) + " format=float32le rate=" +
                      std::to_string(kRate) + " channels=" + std::to_string(kChannels),
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath(folder_)},
                 -1, logFd);
    // Only the parent's descriptor is closed; the child already holds its own duplicate as stderr.
    if (logFd >= 0)
        ::close(logFd);
    if (pid_ <= 0) {
        failure_ = "cannot run pulseaudio (is it installed?)";
        pid_ = -1;
        return;
    }
    // Polls every 20 ms for up to 10 s; if the daemon dies or the time runs out, the log text is
    // reported and pid_ becomes -1, so running() is false.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!accepts(socketPath(folder_))) {
        if (exited(pid_) || Clock::now() > until) {
            failure_ = "pulseaudio did not start: " + readFile(log);
            if (!exited(pid_))
                end(pid_);
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::setenv("PULSE_SERVER", address().c_str(), 1);
}

// When the constructor failed early, pid_ is -1, savedEnv_ may be empty and folder_ may be empty,
// and each step below then does nothing.
PrivatePulseServer::~PrivatePulseServer()
{
    end(pid_);
    for (const auto& [name, value] : savedEnv_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        // Removes the socket, the log and the config along with the folder; the error_code
        // overload keeps the destructor from throwing.
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string PrivatePulseServer::address() const
{
    return "unix:" + socketPath(folder_);
}

// Runs pactl with its stdout sent to a file in the folder, waits for it to finish, then parses
// that file; gives nullopt when the server is down, pactl cannot be spawned, or the listing lacks
// both latency lines.
std::optional<std::chrono::microseconds> PrivatePulseServer::reportedPlaybackLatency() const
{
    if (!running())
        return std::nullopt;
    const std::string out = folder_ + "/sink-inputs.txt";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = spawn({"pactl", "--server=" + address(), "list", "sink-inputs"}, fd, -1);
    if (fd >= 0)
        ::close(fd);
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return parseLatency(readFile(out));
}

MonitorRecorder::MonitorRecorder(const PrivatePulseServer& server) : server_(server) {}

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

bool MonitorRecorder::start()
{
    int fds[2];
    // Both pipe ends are close-on-exec; parec receives the write end only as its stdout, through
    // spawn's dup2.
    if (!server_.running() || ::pipe2(fds, O_CLOEXEC) != 0) {
        failure_ = "no sound server to record";
        return false;
    }
    // Raw float32le at the sink's own rate and channel count, so read() can copy bytes straight
    // into floats; --latency-msec=5 asks for small pieces.
    pid_ = spawn({"parec", "--server=" + server_.address(), "--device=" + std::string(kSink) + ".monitor", "--raw",
                  "--format=float32le", "--rate=" + std::to_string(PrivatePulseServer::kRate),
                  "--channels=" + std::to_string(PrivatePulseServer::kChannels), "--latency-msec=5"},
                 fds[1], -1);
    ::close(fds[1]);
    // The parent closes its write end first, so the reader sees end of file once parec exits.
    fd_ = fds[0];
    if (pid_ <= 0) {
        failure_ = "cannot run parec (is pulseaudio-utils installed?)";
        ::close(fd_);
        fd_ = -1;
        pid_ = -1;
        return false;
    }
    reader_ = std::thread([this] { read(); });
    // Some sound must have come through, and the sink must have settled on
    // the recorder's short latency: a sink still rendering its idle blocks
    // (seconds long) would hold back the first sound of the next stream.
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Waits for half a second of audio: kRate / 2 is 24000 frames at 48 kHz.
    while (frames() < static_cast<std::size_t>(PrivatePulseServer::kRate / 2)) {
        if (Clock::now() > until) {
            failure_ = "parec recorded nothing from the sink's monitor";
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void MonitorRecorder::stop()
{
    // parec is ended first so that the pipe's writer goes away and read() returns 0; only then can
    // the thread be joined, and the descriptor is closed after the join so the thread never reads
    // a closed descriptor.
    if (pid_ > 0) {
        end(pid_);
        pid_ = -1;
    }
    if (reader_.joinable())
        reader_.join();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void MonitorRecorder::read()
{
    // With two channels a frame is 8 bytes, and only whole frames go into samples_.
    constexpr std::size_t kFrameBytes = sizeof(float) * PrivatePulseServer::kChannels;
    // pending carries the bytes of a partial frame over to the next read: a read of 4100 bytes
    // stores 4096 and keeps 4.
    std::vector<char> pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        // The time is taken as soon as read returns, before any copying, so that it sits as close
        // to the arrival as possible.
        const Clock::time_point arrived = Clock::now();
        pending.insert(pending.end(), buffer, buffer + got);
        const std::size_t whole = pending.size() - pending.size() % kFrameBytes;
        const std::lock_guard lock(mutex_);
        const std::size_t before = samples_.size();
        samples_.resize(before + whole / sizeof(float));
        std::memcpy(samples_.data() + before, pending.data(), whole);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
        // Frame zero is estimated as the arrival time less the duration of every frame so far:
        // 48000 frames arriving at T give T - 1 s; a piece held back in the pipe gives a later
        // estimate, so the earliest one is kept.
        const auto framesSoFar = static_cast<double>(samples_.size() / PrivatePulseServer::kChannels);
        const Clock::time_point zero =
            arrived - std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(framesSoFar / PrivatePulseServer::kRate));
        if (!frameZero_ || zero < *frameZero_)
            frameZero_ = zero;
    }
}

std::vector<float> MonitorRecorder::samples() const
{
    const std::lock_guard lock(mutex_);
    return samples_;
}

std::size_t MonitorRecorder::frames() const
{
    const std::lock_guard lock(mutex_);
    return samples_.size() / PrivatePulseServer::kChannels;
}

// Frame f is f / kRate seconds after frame zero, so frame 24000 is 0.5 s later; before any data
// has arrived, zero is the clock's epoch.
Clock::time_point MonitorRecorder::frameTime(std::uint64_t frame) const
{
    const std::lock_guard lock(mutex_);
    const Clock::time_point zero = frameZero_.value_or(Clock::time_point{});
    return zero + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(frame) / PrivatePulseServer::kRate));
}

std::optional<std::uint64_t> MonitorRecorder::firstLoudFrame(std::uint64_t from, float threshold) const
{
    const std::lock_guard lock(mutex_);
    const std::size_t frames = samples_.size() / PrivatePulseServer::kChannels;
    // A from at or past the recorded frames skips the loop and gives nullopt.
    for (std::size_t f = from; f < frames; ++f) {
        for (int c = 0; c < PrivatePulseServer::kChannels; ++c) {
            if (std::fabs(samples_[f * PrivatePulseServer::kChannels + static_cast<std::size_t>(c)]) > threshold)
                return f;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MonitorRecorder::firstQuietFrame(std::uint64_t from, float threshold,
                                                              std::uint64_t quietFrames) const
{
    const std::lock_guard lock(mutex_);
    const std::size_t frames = samples_.size() / PrivatePulseServer::kChannels;
    // quietSince marks the start of the current quiet run: a loud frame moves it to the next
    // frame. With quietFrames 3, frame 0 loud and frames 1 to 3 quiet, at f = 3 the run is 3 + 1 -
    // 1 = 3 long, so the result is 1; a run that has not yet reached the length gives nullopt.
    std::uint64_t quietSince = from;
    for (std::size_t f = from; f < frames; ++f) {
        bool loud = false;
        for (int c = 0; c < PrivatePulseServer::kChannels; ++c)
            loud = loud || std::fabs(samples_[f * PrivatePulseServer::kChannels + static_cast<std::size_t>(c)]) > threshold;
        if (loud)
            quietSince = f + 1;
        else if (f + 1 - quietSince >= quietFrames)
            return quietSince;
    }
    return std::nullopt;
}

} // namespace sbf::test
