// Ten minutes of 48 kHz stereo 24-bit audio, as WAV and as FLAC, converted to
// a 22,050 Hz mono 16-bit sample, beside sox doing the same conversion in the
// same run (sox in -b 16 -c 1 out.wav rate -h 22050 dither). sox is skipped
// when it is not installed (apt-get install sox).
#include "archive_insert.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 48000;
// 600 s at 48000 Hz is 28,800,000 stereo frames per input; at 24 bits that is 172,800,000 bytes of
// WAV sample data.
constexpr int kSeconds = 600;

// Writes both input files once, in a directory under TMPDIR or /tmp named after the process id,
// and removes the whole directory when destroyed. ok is false if either file could not be written.
struct Inputs {
    std::filesystem::path dir;
    std::string wav;
    std::string flac;
    bool ok = false;

    Inputs()
    {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("sbf-convert-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        wav = (dir / "in.wav").string();
        flac = (dir / "in.flac").string();
        // Because of &&, the FLAC file is written only if the WAV file succeeded.
        ok = write(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24) && write(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    }
    ~Inputs()
    {
        // The error_code overload reports failure instead of throwing, so cleanup at exit cannot
        // throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // A slow sweep with a little noise, different in the two channels, so
    // FLAC has real work and the mix is not trivial.
    static bool write(const std::string& path, int format)
    {
        SF_INFO info{};
        info.format = format;
        info.channels = 2;
        info.samplerate = kRate;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr)
            return false;
        std::mt19937 random(1);
        std::normal_distribution<float> noise(0.0f, 0.01f);
        // One second of interleaved stereo: kRate frames of two floats each, written as one block
        // per second.
        std::vector<float> chunk(2 * kRate);
        double phase = 0.0;
        bool written = true;
        for (int second = 0; second < kSeconds && written; ++second) {
            for (int i = 0; i < kRate; ++i) {
                // Steps by 50 Hz each second and wraps every minute: second 0 is 200 Hz, second 59
                // is 3150 Hz, and second 60 is 200 Hz again.
                const double frequency = 200.0 + 50.0 * (second % 60);
                // Phase accumulates across the whole file rather than restarting each second, so
                // the waveform stays continuous when the frequency steps.
                phase += 2.0 * std::numbers::pi * frequency / kRate;
                const auto v = static_cast<float>(0.4 * std::sin(phase));
                chunk[2 * static_cast<std::size_t>(i)] = v + noise(random);
                chunk[2 * static_cast<std::size_t>(i) + 1] = 0.8f * v + noise(random);
            }
            // A short write ends the loop, but the file is still closed and the failure is
            // returned.
            written = sf_writef_float(file, chunk.data(), kRate) == kRate;
        }
        return sf_close(file) == 0 && written;
    }
};

// CPU seconds of this process or of its finished children: on a shared
// machine the wall clock says more about the neighbours than about the work.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // timeval holds whole seconds plus microseconds; user and system time are added together.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Inputs& inputs()
{
    // A function-local static, so the files are written on first use by any benchmark, shared by
    // all of them, and removed at static destruction.
    static Inputs made;
    return made;
}

// which selects the wav or flac path of Inputs, so one body serves both captures.
void convertToSample(benchmark::State& state, std::string Inputs::*which)
{
    Inputs& in = inputs();
    if (!in.ok) {
        state.SkipWithError("cannot write the input files");
        return;
    }
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        sbf::SbfArchive archive;
        const auto outcome = sbf::convert::importAudioFile(archive, 0, sbf::convert::Placement::Insert, in.*which,
                                                           {.sampleRate = 22050u, .loudness = {}, .mostFrames = {}});
        if (!outcome.ok()) {
            state.SkipWithError(outcome.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(archive.getSampleSize(0));
    }
    // RUSAGE_SELF covers every thread of this process. The figure is CPU seconds per iteration.
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(in.*which)));
}

bool runSox(const std::string& input, const std::string& output)
{
    const std::vector<std::string> args = {"sox", input, "-b", "16", "-c", "1", output, "rate", "-h", "22050", "dither"};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Success needs the child reaped, a normal exit and status 0. A child killed by a signal
    // counts as a failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void soxReference(benchmark::State& state, std::string Inputs::*which)
{
    Inputs& in = inputs();
    if (!in.ok) {
        state.SkipWithError("cannot write the input files");
        return;
    }
    const std::string output = (in.dir / "sox-out.wav").string();
    // RUSAGE_CHILDREN counts only children that have been waited for, which is why runSox waits
    // before returning.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        if (!runSox(in.*which, output)) {
            state.SkipWithError("sox is not installed or failed (apt-get install sox)");
            return;
        }
    }
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(in.*which)));
}

} // namespace

// Three real-time iterations each, with every converter run paired with sox on the same input.
BENCHMARK_CAPTURE(convertToSample, wav, &Inputs::wav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(soxReference, wav, &Inputs::wav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(convertToSample, flac, &Inputs::flac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(soxReference, flac, &Inputs::flac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
