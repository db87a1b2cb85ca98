#pragma once
// The extremes of a sample's audio per pixel column, the shape a waveform
// pane draws. Integer PCM of 8 (unsigned), 16, 24 and 32 bits, any channel
// count; all channels of a frame count towards its column.
#include "pcm_format.h"

#include <cstdint>
#include <span>
#include <vector>

namespace SBFManager {

struct ColumnPeak {
    float low = 0.0F;  // -1 .. 1
    float high = 0.0F; // -1 .. 1
};

// Whole frames in the audio for this format; 0 for a format that cannot be read.
std::uint64_t frameCount(const sbf::PcmFormat& format, std::size_t audioBytes);

// One peak per column, empty when there is no whole frame or no column.
// With fewer frames than columns, neighbouring columns share a frame.
std::vector<ColumnPeak> columnPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format,
                                    int columns);

} // namespace SBFManager
