#pragma once
// A sample's levels as a listing shows them: its peak in dBFS and its EBU R128
// integrated loudness in LUFS, from the block as held.
#include <cstdint>
#include <optional>
#include <span>

namespace sbf {
struct SampleEntry;
}

namespace sbf::convert {

// Highest absolute value of 16-bit audio against full scale (32768), in dB;
// nullopt for no audio, minus infinity for digital silence.
std::optional<double> peakDbfs(std::span<const std::int16_t> frames);

struct SampleLevels {
    std::optional<double> peak;     // dBFS
    std::optional<double> loudness; // LUFS
};

// Measures only what is asked for: loudness costs far more than the peak.
// Both stay empty for a block shorter than its header, a width other than 8
// or 16 bits, no audio, or no rate (loudness). Never throws: a block too
// large for memory gets no levels.
SampleLevels sampleLevels(const SampleEntry& entry, bool peak, bool loudness);

} // namespace sbf::convert
