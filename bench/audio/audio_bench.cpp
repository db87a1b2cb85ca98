// Playback speed: how soon a play is heard, and what a play of a large sample
// costs. Runs on SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
#include "sbffile.h"

#include "audio_engine.h"
#include "byte_order.h"
#include "byte_source.h"
#include "pcm_format.h"
#include "sample_header.h"
#include "source_voice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A 10 ms period at 48 kHz, as the editor asks for.
const sbf::audio::OutputRequest kOutput{48000, 2, 480};
constexpr std::uint32_t kTenMiB = 10u << 20;

// One 16-bit mono block of size data bytes, loaded into file.
void loadSample(sbf::sbffile& file, std::uint32_t size)
{
    std::vector<std::uint8_t> bytes(*sbf::blockLength(size), 0);
    sbf::PcmFormat format;
    format.formatTag = sbf::kFormatTagPcm;
    format.channels = 1;
    format.sampleRate = 22050;
    format.byteRate = 44100;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    format.writeTo(std::span<std::uint8_t, 16>(bytes.data(), 16));
    sbf::writeU32(bytes, sbf::header_field::chunkCode, sbf::kCodeData);
    sbf::writeU32(bytes, sbf::header_field::size, size);
    for (std::size_t i = sbf::kSampleHeaderSize; i < sbf::kSampleHeaderSize + size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    sbf::MemorySource source(bytes);
    if (file.loadFrom(source) != -1)
        std::abort();
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// From playSample returning to the audio thread's first read of the sample,
// which fills the period that carries it. Plays start at random points of a
// period; max_ms is the worst seen.
void BM_FirstPeriodAfterPlay(benchmark::State& state)
{
    sbf::sbffile file(kOutput);
    loadSample(file, 22050 * 2);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> offset(0, 10000);
    double worst = 0.0;
    std::uint64_t periodsWaited = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(offset(random)));
        file.playSample(0, false);
        const Clock::time_point returned = Clock::now();
        const std::uint64_t periodsAtPlay = file.engine()->periodsMixed();
        const sbf::audio::SourceVoice* voice = file.currentVoice();
        while (!voice->firstReadTime())
            std::this_thread::yield();
        const double latency = std::max(0.0, seconds(*voice->firstReadTime() - returned));
        worst = std::max(worst, latency);
        periodsWaited = std::max(periodsWaited, file.engine()->periodsMixed() - periodsAtPlay);
        state.SetIterationTime(latency);
    }
    state.counters["max_ms"] = worst * 1000.0;
    state.counters["max_periods"] = static_cast<double>(periodsWaited);
    state.counters["period_frames"] = file.outputVoice()->format().periodFrames;
}
BENCHMARK(BM_FirstPeriodAfterPlay)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Reference: the time between two output periods as the audio thread runs them.
void BM_DevicePeriod(benchmark::State& state)
{
    sbf::sbffile file(kOutput);
    sbf::audio::AudioEngine& engine = *file.engine();
    for (auto _ : state) {
        const std::uint64_t start = engine.periodsMixed();
        while (engine.periodsMixed() == start)
            std::this_thread::yield();
        const Clock::time_point first = Clock::now();
        while (engine.periodsMixed() == start + 1)
            std::this_thread::yield();
        state.SetIterationTime(seconds(Clock::now() - first));
    }
}
BENCHMARK(BM_DevicePeriod)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// One play of a 10 MiB sample: the previous voice ends, the image is
// allocated and filled, the reader and a new voice run.
void BM_Play10MiB(benchmark::State& state)
{
    sbf::sbffile file(kOutput);
    loadSample(file, kTenMiB);
    for (auto _ : state) {
        file.playSample(0, false);
        benchmark::DoNotOptimize(file.playImageData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTenMiB);
}
BENCHMARK(BM_Play10MiB)->Unit(benchmark::kMillisecond);

// Reference: a plain copy of 10 MiB into memory already in use.
void BM_Memcpy10MiB(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kTenMiB, 1);
    std::vector<std::uint8_t> to(kTenMiB, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kTenMiB);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTenMiB);
}
BENCHMARK(BM_Memcpy10MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
