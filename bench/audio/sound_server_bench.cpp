// How soon sound is heard, and silenced, where users hear it: through a
// private PulseAudio server, timed at its sink's monitor. The server's own
// latency report, taken in the same run, is the reference. Exits without a
// figure when no private server can start.
#include "sbffile.h"

#include "audio_engine.h"
#include "byte_order.h"
#include "byte_source.h"
#include "pcm_format.h"
#include "private_pulse_server.h"
#include "sample_header.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using sbf::test::Clock;
using sbf::test::MonitorRecorder;
using sbf::test::PrivatePulseServer;

constexpr std::uint32_t kSampleRate = 22050;
constexpr float kThreshold = 0.02f;
// Silence this long means the sound has stopped; this long, that it has ended.
constexpr std::uint64_t kQuietFrames = PrivatePulseServer::kRate / 100;
constexpr std::uint64_t kEndedFrames = PrivatePulseServer::kRate / 10;

PrivatePulseServer* server = nullptr;
MonitorRecorder* recorder = nullptr;

std::vector<std::uint8_t> toneData(double seconds)
{
    const auto count = static_cast<std::size_t>(seconds * kSampleRate);
    std::vector<std::uint8_t> data(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kSampleRate);
        sbf::writeU16(data, 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return data;
}

sbf::PcmFormat monoFormat()
{
    sbf::PcmFormat format;
    format.formatTag = sbf::kFormatTagPcm;
    format.channels = 1;
    format.sampleRate = kSampleRate;
    format.byteRate = kSampleRate * 2;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    return format;
}

void loadTone(sbf::sbffile& file, double seconds)
{
    const std::vector<std::uint8_t> data = toneData(seconds);
    const auto size = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> bytes(*sbf::blockLength(size), 0);
    monoFormat().writeTo(std::span<std::uint8_t, sbf::PcmFormat::kSize>(bytes.data(), sbf::PcmFormat::kSize));
    sbf::writeU32(bytes, sbf::header_field::chunkCode, sbf::kCodeData);
    sbf::writeU32(bytes, sbf::header_field::chunkLength, size);
    sbf::writeU32(bytes, sbf::header_field::size, size);
    std::copy(data.begin(), data.end(), bytes.begin() + sbf::kSampleHeaderSize);
    sbf::MemorySource source(bytes);
    if (file.loadFrom(source) != -1)
        std::abort();
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

std::optional<std::uint64_t> waitLoud(std::uint64_t from)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        if (const auto f = recorder->firstLoudFrame(from, kThreshold))
            return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> waitQuiet(std::uint64_t from, std::uint64_t quietFrames = kQuietFrames)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        if (const auto f = recorder->firstQuietFrame(from, kThreshold, quietFrames))
            return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

// The server's report for our stream, buffer and sink, while it plays.
void addServerLatency(benchmark::State& state, std::vector<double>& reports)
{
    if (const auto reported = server->reportedPlaybackLatency())
        reports.push_back(static_cast<double>(reported->count()) / 1000.0);
    if (!reports.empty()) {
        state.counters["server_latency_ms"] = *std::max_element(reports.begin(), reports.end());
    }
}

// Plays sample 0 and waits for it at the monitor; nullopt, with the run
// marked failed, when it never arrives.
std::optional<std::uint64_t> playUntilHeard(benchmark::State& state, sbf::sbffile& file,
                                            Clock::time_point& played)
{
    const std::uint64_t from = recorder->frames();
    played = Clock::now();
    file.playSample(0, false);
    const auto loud = waitLoud(from);
    if (!loud)
        state.SkipWithError("no sound reached the sink");
    return loud;
}

// This iteration's time: from `since` to `frame` reaching the monitor.
void recordLatency(benchmark::State& state, std::uint64_t frame, Clock::time_point since, double& worst)
{
    const double latency = std::max(0.0, ms(recorder->frameTime(frame) - since));
    worst = std::max(worst, latency);
    state.SetIterationTime(latency / 1000.0);
}

void addPeriod(benchmark::State& state, const sbf::sbffile& file)
{
    const sbf::audio::OutputFormat& f = file.outputVoice()->format();
    state.counters["period_ms"] = 1000.0 * f.periodFrames / f.rate;
}

// From playSample to the first sound at the monitor, on an output that has
// been open a while, as in the editor. Plays start at random points of a period.
void BM_PlayToFirstSound(benchmark::State& state)
{
    sbf::sbffile file;
    loadTone(file, 0.2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 random(1);
    std::uniform_int_distribution<int> offset(0, 10000);
    std::vector<double> reports;
    double worst = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(offset(random)));
        Clock::time_point played;
        const auto loud = playUntilHeard(state, file, played);
        if (!loud)
            return;
        recordLatency(state, *loud, played, worst);
        if (reports.size() < 5)
            addServerLatency(state, reports);
        file.stopSample();
        waitQuiet(*loud);
    }
    state.counters["max_ms"] = worst;
    addPeriod(state, file);
}
BENCHMARK(BM_PlayToFirstSound)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// From stopSample to silence at the monitor.
void BM_StopToSilence(benchmark::State& state)
{
    sbf::sbffile file;
    loadTone(file, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 random(2);
    std::uniform_int_distribution<int> offset(0, 10000);
    std::vector<double> reports;
    double worst = 0;
    for (auto _ : state) {
        Clock::time_point played;
        const auto loud = playUntilHeard(state, file, played);
        if (!loud)
            return;
        if (reports.size() < 5)
            addServerLatency(state, reports);
        std::this_thread::sleep_for(std::chrono::milliseconds(50) + std::chrono::microseconds(offset(random)));
        const Clock::time_point stopped = Clock::now();
        file.stopSample();
        const auto quiet = waitQuiet(*loud);
        if (!quiet) {
            state.SkipWithError("the sound never stopped");
            return;
        }
        recordLatency(state, *quiet, stopped, worst);
    }
    state.counters["max_ms"] = worst;
    addPeriod(state, file);
}
BENCHMARK(BM_StopToSilence)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The first play after the output opens, as the editor's first Play: right
// away (0) or after a user's pause (300 ms). Compare with BM_PlayToFirstSound.
void BM_FirstPlayAfterStart(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        sbf::sbffile file;
        loadTone(file, 0.2);
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        Clock::time_point played;
        const auto loud = playUntilHeard(state, file, played);
        if (!loud)
            return;
        recordLatency(state, *loud, played, worst);
        waitQuiet(*loud);
    }
    state.counters["max_ms"] = worst;
}
BENCHMARK(BM_FirstPlayAfterStart)->Arg(0)->Arg(300)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

#ifdef SBF_SBFTOOL
// A 1.0 s tone as a WAV file and as an archive holding it.
struct OneSecondTone {
    std::string wav;
    std::string archive;
};

const OneSecondTone& oneSecondTone()
{
    static const OneSecondTone files = [] {
        OneSecondTone f{server->folder() + "/tone.wav", server->folder() + "/tone.sbf"};
        const std::vector<std::uint8_t> data = toneData(1.0);
        std::vector<std::uint8_t> header(44, 0);
        const auto size = static_cast<std::uint32_t>(data.size());
        std::copy_n("RIFF", 4, header.begin());
        sbf::writeU32(header, 4, 36 + size);
        std::copy_n("WAVEfmt ", 8, header.begin() + 8);
        sbf::writeU32(header, 16, 16);
        monoFormat().writeTo(std::span<std::uint8_t, sbf::PcmFormat::kSize>(header.data() + 20, 16));
        std::copy_n("data", 4, header.begin() + 36);
        sbf::writeU32(header, 40, size);
        std::ofstream out(f.wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        std::string command = std::string(SBF_SBFTOOL) + " create '" + f.archive + "' '" + f.wav + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
        return f;
    }();
    return files;
}

// Runs a player to its exit; counts how long it ran on after the sound had
// been heard to its end, how long it ran in all, and the breaks in its sound
// (an underrun: the player fed the server too late).
void runPlayer(benchmark::State& state, const std::vector<std::string>& args)
{
    double worstAfter = 0;
    double totalSeconds = 0;
    std::uint64_t breaks = 0;
    for (auto _ : state) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::uint64_t from = recorder->frames();
        const Clock::time_point started = Clock::now();
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot run the player");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const Clock::time_point exited = Clock::now();
        const auto loud = recorder->firstLoudFrame(from, kThreshold);
        // Only a long silence ends the sound; shorter ones are breaks in it.
        const auto quiet = loud ? waitQuiet(*loud, kEndedFrames) : std::nullopt;
        if (!quiet) {
            state.SkipWithError("no sound reached the sink");
            return;
        }
        for (std::uint64_t at = *loud;;) {
            const auto gap = recorder->firstQuietFrame(at, kThreshold, kQuietFrames);
            if (!gap || *gap >= *quiet)
                break;
            ++breaks;
            at = recorder->firstLoudFrame(*gap, kThreshold).value_or(*quiet);
        }
        const double after = ms(exited - recorder->frameTime(*quiet));
        worstAfter = std::max(worstAfter, after);
        totalSeconds += std::chrono::duration<double>(exited - started).count();
        state.SetIterationTime(std::max(0.0, after) / 1000.0);
    }
    state.counters["max_ms"] = worstAfter;
    state.counters["run_s"] = totalSeconds / static_cast<double>(state.iterations());
    state.counters["breaks"] = static_cast<double>(breaks);
}

void BM_SbftoolPlayOneSecond(benchmark::State& state)
{
    runPlayer(state, {SBF_SBFTOOL, "play", oneSecondTone().archive, "0"});
}
BENCHMARK(BM_SbftoolPlayOneSecond)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Reference: PulseAudio's own player on the same sound.
void BM_PaplayOneSecond(benchmark::State& state)
{
    runPlayer(state, {"paplay", "--server=" + server->address(), oneSecondTone().wav});
}
BENCHMARK(BM_PaplayOneSecond)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    PrivatePulseServer privateServer;
    if (!privateServer.running()) {
        std::fprintf(stderr, "sound_server_bench: no private PulseAudio server: %s\n", privateServer.failure().c_str());
        return 0;
    }
    MonitorRecorder monitor(privateServer);
    if (!monitor.start()) {
        std::fprintf(stderr, "sound_server_bench: %s\n", monitor.failure().c_str());
        return 0;
    }
    server = &privateServer;
    recorder = &monitor;
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
