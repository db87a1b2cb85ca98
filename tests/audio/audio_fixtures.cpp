/*
 * Builds inputs for the audio tests and analyses their outputs. It makes PCM format blocks, 16-bit
 * sine tones and their bytes, and archive blocks made through the sbftest builders and loaded from
 * memory. useDriver and DiskOutput steer SDL through environment variables, so they must run
 * before an engine is created. DiskOutput's file is read back as float samples, which channel,
 * soundRun, zeroCrossings and peak then examine. waitFor polls a condition for tests that wait on
 * the audio thread.
 */
#include "audio_fixtures.h"

#include "byte_builders.h"
#include "byte_order.h"
#include "byte_source.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>
#include <unistd.h>

namespace sbf::test {

PcmFormat pcmFormat(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate)
{
    PcmFormat f;
    f.formatTag = kFormatTagPcm;
    f.channels = channels;
    f.sampleRate = rate;
    // blockAlign is channels times whole bytes per sample, with integer division: 16-bit stereo
    // gives 4. byteRate follows from it: 22050 Hz × 2 gives 44100.
    f.blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    f.byteRate = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

PcmFormat pcm16Mono(std::uint32_t rate)
{
    return pcmFormat(16, 1, rate);
}

std::vector<std::int16_t> tone(double hz, double seconds, std::uint32_t rate, double amplitude)
{
    // The sample count is truncated: 0.05 s at 22050 Hz is 1102.5, which becomes 1102 samples.
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        // The peak is amplitude times 32767, rounded. An amplitude of 0.5 gives 16383.5, which
        // rounds to 16384.
        samples[i] = static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase)));
    }
    return samples;
}

std::vector<std::uint8_t> toBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        writeU16(bytes, 2 * i, static_cast<std::uint16_t>(samples[i]));
    return bytes;
}

std::vector<std::uint8_t> block(const PcmFormat& format, std::uint32_t chunkCode,
                                const std::vector<std::uint8_t>& data)
{
    // Passes each format field through unchanged; the numeric chunk code is turned into text by
    // codeText.
    return sbftest::blockWith({.formatTag = format.formatTag,
                               .channels = format.channels,
                               .sampleRate = format.sampleRate,
                               .byteRate = format.byteRate,
                               .blockAlign = format.blockAlign,
                               .bitsPerSample = format.bitsPerSample,
                               .chunkCode = sbftest::codeText(chunkCode)},
                              data);
}

void loadBlocks(SbfArchive& archive, const std::vector<std::vector<std::uint8_t>>& blocks)
{
    const std::vector<std::uint8_t> file = sbftest::concat(blocks);
    MemorySource source(file);
    // The test treats a return of -1 as a good load, then requires one archive sample per block. A
    // failed ASSERT here ends only this helper, not the calling test.
    ASSERT_EQ(archive.loadFrom(source), -1);
    ASSERT_EQ(archive.getSampleCount(), blocks.size());
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The predicate is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void useDriver(const char* driver)
{
    ::setenv("SDL_AUDIODRIVER", driver, 1);
}

DiskOutput::DiskOutput()
{
    // mkstemp replaces XXXXXX in place and creates the file. The descriptor is closed at once,
    // because only the path is needed.
    std::string pattern = (std::filesystem::temp_directory_path() / "sbf-audio-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    path_ = pattern;
    // Both the driver choice and the output file go through the environment, so a DiskOutput must
    // exist before the engine starts.
    useDriver("disk");
    ::setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
}

DiskOutput::~DiskOutput()
{
    std::remove(path_.c_str());
}

std::vector<float> DiskOutput::samples() const
{
    std::ifstream in(path_, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Trailing bytes that do not fill a whole float are dropped. The bytes are copied as floats in
    // the host's own layout.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

std::vector<float> channel(const std::vector<float>& interleaved, int channels, int which)
{
    const auto step = static_cast<std::size_t>(channels);
    std::vector<float> out;
    out.reserve(interleaved.size() / step);
    // Starts at index which and steps by the channel count. With two channels, which = 1 picks
    // indices 1, 3, 5 and so on.
    for (std::size_t i = static_cast<std::size_t>(which); i < interleaved.size(); i += step)
        out.push_back(interleaved[i]);
    return out;
}

Run soundRun(const std::vector<float>& mono, float threshold)
{
    Run run;
    // The run spans from the first to the last loud sample, including any quiet gaps between them.
    // It stays empty if no sample exceeds the threshold.
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (std::fabs(mono[i]) > threshold) {
            if (run.empty)
                run.first = i;
            run.last = i;
            run.empty = false;
        }
    }
    return run;
}

std::size_t zeroCrossings(const std::vector<float>& mono, const Run& run)
{
    std::size_t crossings = 0;
    // Counts sign changes between neighbouring samples inside the run; zero counts as
    // non-negative. An empty run gives 0.
    for (std::size_t i = run.first + 1; !run.empty && i <= run.last; ++i) {
        if ((mono[i - 1] < 0.0f) != (mono[i] < 0.0f))
            ++crossings;
    }
    return crossings;
}

float peak(const std::vector<float>& mono, const Run& run)
{
    float best = 0.0f;
    // Largest magnitude inside the run, or 0 for an empty run.
    for (std::size_t i = run.first; !run.empty && i <= run.last; ++i)
        best = std::max(best, std::fabs(mono[i]));
    return best;
}

} // namespace sbf::test
