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

// Column c spans the frames from bounds[c] up to bounds[c + 1]; a column
// whose span is empty shows the one frame at bounds[c]. Bounds rise and stay
// below the frame count.
using ColumnBounds = std::vector<std::uint64_t>;

// The bounds of columns that share frames out evenly over the whole sample.
ColumnBounds fittedBounds(std::uint64_t frames, int columns);

// One peak per column read straight from the audio: the work grows with the
// frames the columns span.
std::vector<ColumnPeak> boundedPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format,
                                     const ColumnBounds& bounds);

// One peak per column, empty when there is no whole frame or no column.
// With fewer frames than columns, neighbouring columns share a frame.
std::vector<ColumnPeak> columnPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format,
                                    int columns);

// The same peaks from extremes kept per block of frames at several sizes, so
// that a column costs a few dozen reads whatever the frames it spans.
// Reads the audio it was built from, which must outlive it.
class PeakCache {
public:
    PeakCache() = default;
    PeakCache(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format);

    std::uint64_t frames() const { return frames_; }
    std::vector<ColumnPeak> peaks(const ColumnBounds& bounds) const;
    // The extremes of the frames from first up to end (at least one frame).
    ColumnPeak rangePeak(std::uint64_t first, std::uint64_t end) const;

    // Each level's blocks are kFanOut times the one's below; the first
    // holds kBaseBlock frames.
    static constexpr std::uint64_t kBaseBlock = 64;
    static constexpr std::uint64_t kFanOut = 4;

private:
    ColumnPeak framePeaks(std::uint64_t first, std::uint64_t end) const;

    std::span<const std::uint8_t> audio_;
    sbf::PcmFormat format_{};
    std::uint64_t frames_ = 0;
    std::vector<std::vector<ColumnPeak>> levels_;
};

} // namespace SBFManager
