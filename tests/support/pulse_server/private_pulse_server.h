#pragma once
// A PulseAudio daemon of the caller's own, for hearing the program as users
// do: one null sink, reached through a socket in a scratch folder, so a
// user's session is never touched. Its sink's monitor can be recorded with
// parec, each frame placed on the steady clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sbf::test {

using Clock = std::chrono::steady_clock;

class PrivatePulseServer {
public:
    // The sink's own format, which the monitor is recorded at too.
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    // Starts the daemon and points this process's sound clients (SDL's
    // pulseaudio driver among them) at it; see running().
    PrivatePulseServer();
    // Stops the daemon, removes its folder and restores the environment.
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Why the daemon could not start.
    const std::string& failure() const { return failure_; }
    // "unix:<socket>", for --server= and PULSE_SERVER.
    std::string address() const;
    const std::string& folder() const { return folder_; }

    // The latency the server reports for the first playback stream on the
    // sink, buffer and sink together; null when no stream plays.
    std::optional<std::chrono::microseconds> reportedPlaybackLatency() const;

private:
    std::string folder_;
    std::string failure_;
    pid_t pid_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

// parec on the sink's monitor, read on a thread of its own.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const PrivatePulseServer& server);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // True once sound data flows; false with a reason in failure().
    bool start();
    void stop();
    const std::string& failure() const { return failure_; }

    // Interleaved float32 frames recorded so far.
    std::vector<float> samples() const;
    std::size_t frames() const;
    // When frame was at the sink, on the steady clock. Frames arrive in
    // pieces; the piece that came soonest after its own sound fixes the clock.
    Clock::time_point frameTime(std::uint64_t frame) const;
    // The first frame at or after from whose magnitude on any channel
    // exceeds threshold, among the frames recorded so far.
    std::optional<std::uint64_t> firstLoudFrame(std::uint64_t from, float threshold) const;
    // The first frame at or after from followed by at least quietFrames
    // frames all at or below threshold, among those recorded so far.
    std::optional<std::uint64_t> firstQuietFrame(std::uint64_t from, float threshold,
                                                 std::uint64_t quietFrames) const;

private:
    void read();

    const PrivatePulseServer& server_;
    std::string failure_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<float> samples_;
    std::optional<Clock::time_point> frameZero_;
};

} // namespace sbf::test
