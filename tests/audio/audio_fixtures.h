#pragma once
// Samples, archives and device set-ups built in code for the audio tests.
#include "output_format.h"
#include "pcm_format.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sbf {
class SbfArchive;
}

namespace sbf::test {

// 16-bit mono PCM at rate, as a format block.
PcmFormat pcm16Mono(std::uint32_t rate);
PcmFormat pcmFormat(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate);

// A sine tone as 16-bit samples; amplitude 0..1 of full scale.
std::vector<std::int16_t> tone(double hz, double seconds, std::uint32_t rate, double amplitude);
std::vector<std::uint8_t> toBytes(const std::vector<std::int16_t>& samples);

// One archive block: header (format, chunk code, size) then data and fill.
std::vector<std::uint8_t> block(const PcmFormat& format, std::uint32_t chunkCode,
                                const std::vector<std::uint8_t>& data);
// Loads the blocks, back to back, into archive; fails the test if it cannot.
void loadBlocks(SbfArchive& archive, const std::vector<std::vector<std::uint8_t>>& blocks);

// Polls every millisecond; false if pred never held within timeout.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Selects SDL's audio driver for engines started from now on.
void useDriver(const char* driver);

// SDL's disk driver writing to a fresh file of its own; the device's sound
// can be read back once the engine has ended.
class DiskOutput {
public:
    DiskOutput();
    ~DiskOutput();
    DiskOutput(const DiskOutput&) = delete;
    DiskOutput& operator=(const DiskOutput&) = delete;

    // Interleaved float32 frames, as the device got them.
    std::vector<float> samples() const;

private:
    std::string path_;
};

// Frames of one channel.
std::vector<float> channel(const std::vector<float>& interleaved, int channels, int which);

struct Run {
    std::size_t first = 0;
    std::size_t last = 0; // inclusive
    bool empty = true;
    std::size_t length() const { return empty ? 0 : last - first + 1; }
};
// First to last sample whose magnitude exceeds threshold.
Run soundRun(const std::vector<float>& mono, float threshold);
std::size_t zeroCrossings(const std::vector<float>& mono, const Run& run);
float peak(const std::vector<float>& mono, const Run& run);

} // namespace sbf::test
