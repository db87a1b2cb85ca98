/*
 * Reads integer PCM frames and reduces runs of them to the lowest and highest value over all
 * channels. boundedPeaks and columnPeaks do this straight from the audio, one column per pair of
 * neighbouring bounds. PeakCache first builds levels of precomputed block extremes, then answers
 * any range by combining whole blocks with a few direct reads at the ends. Both paths clamp each
 * column with columnSpan, so they agree on which frames a column covers.
 */
#include "waveform_peaks.h"

#include "byte_order.h"

#include <algorithm>
#include <utility>

namespace SBFManager {
namespace {

std::uint32_t bytesPerSample(const sbf::PcmFormat& format)
{
    // Any width other than these four gives 0. That makes frameStride and frameCount 0, so every
    // peak function returns nothing for such a format.
    switch (format.bitsPerSample) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// One channel's value scaled to -1 .. 1.
float readSample(std::span<const std::uint8_t> audio, std::size_t at, std::uint32_t width)
{
    switch (width) {
    // 8-bit PCM is unsigned with silence at 128, so 0 maps to -1 and 255 to just under 1.
    case 1: return (static_cast<float>(audio[at]) - 128.0F) / 128.0F;
    case 2: return static_cast<float>(static_cast<std::int16_t>(sbf::readU16(audio, at))) / 32768.0F;
    case 3: {
        // The low two bytes come from readU16, and the third byte becomes bits 16 to 23.
        const std::uint32_t raw = sbf::readU16(audio, at) | (static_cast<std::uint32_t>(audio[at + 2]) << 16);
        // Sign-extend from bit 23.
        const auto value = static_cast<std::int32_t>(raw << 8) >> 8;
        return static_cast<float>(value) / 8388608.0F;
    }
    case 4: return static_cast<float>(static_cast<std::int32_t>(sbf::readU32(audio, at))) / 2147483648.0F;
    default: return 0.0F;
    }
}

// The frame stride: the format's block alignment when it holds every
// channel, else the packed size.
std::uint32_t frameStride(const sbf::PcmFormat& format)
{
    const std::uint32_t width = bytesPerSample(format);
    if (width == 0 || format.channels == 0)
        return 0;
    const std::uint32_t packed = width * format.channels;
    // For example, 24-bit stereo packs into 6 bytes; a blockAlign of 8 skips 2 bytes of padding
    // per frame, while a blockAlign of 0 or 4 falls back to 6.
    return format.blockAlign >= packed ? format.blockAlign : packed;
}

} // namespace

std::uint64_t frameCount(const sbf::PcmFormat& format, std::size_t audioBytes)
{
    const std::uint32_t stride = frameStride(format);
    return stride == 0 ? 0 : audioBytes / stride;
}

ColumnBounds fittedBounds(std::uint64_t frames, int columns)
{
    ColumnBounds bounds;
    if (frames == 0 || columns <= 0)
        return bounds;
    const auto count = static_cast<std::uint64_t>(columns);
    bounds.reserve(count + 1);
    for (std::uint64_t column = 0; column <= count; ++column)
        bounds.push_back(column * frames / count);
    return bounds;
}

namespace {

// The extremes of frames first .. end, at least one frame.
ColumnPeak readPeak(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format, std::uint64_t first,
                    std::uint64_t end)
{
    const std::uint32_t stride = frameStride(format);
    const std::uint32_t width = bytesPerSample(format);
    // Starting inverted lets the first value set both extremes. An empty range would return {1,
    // -1}, which callers avoid.
    float low = 1.0F;
    float high = -1.0F;
    for (std::uint64_t frame = first; frame < end; ++frame) {
        // frame and end must stay within frameCount for this audio, or the reads run past the
        // span.
        const std::size_t at = static_cast<std::size_t>(frame) * stride;
        for (std::uint32_t channel = 0; channel < format.channels; ++channel) {
            const float value = readSample(audio, at + channel * width, width);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    return {low, high};
}

ColumnPeak merged(ColumnPeak a, ColumnPeak b)
{
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// Column c's frames, clamped to the sample and never empty.
std::pair<std::uint64_t, std::uint64_t> columnSpan(const ColumnBounds& bounds, std::size_t column,
                                                   std::uint64_t frames)
{
    // frames must be above 0, which every caller checks first. For example, bounds 3, 3 give
    // frames 3 to 4; bounds 12, 15 with 10 frames give 9 to 10.
    const std::uint64_t first = std::min(bounds[column], frames - 1);
    const std::uint64_t end = std::min(std::max(bounds[column + 1], first + 1), frames);
    return {first, end};
}

} // namespace

std::vector<ColumnPeak> boundedPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format,
                                     const ColumnBounds& bounds)
{
    const std::uint64_t frames = frameCount(format, audio.size());
    if (frames == 0 || bounds.size() < 2)
        return {};
    // One peak per neighbouring pair of bounds.
    std::vector<ColumnPeak> peaks(bounds.size() - 1);
    for (std::size_t column = 0; column < peaks.size(); ++column) {
        const auto [first, end] = columnSpan(bounds, column, frames);
        peaks[column] = readPeak(audio, format, first, end);
    }
    return peaks;
}

std::vector<ColumnPeak> columnPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format, int columns)
{
    return boundedPeaks(audio, format, fittedBounds(frameCount(format, audio.size()), columns));
}

PeakCache::PeakCache(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format)
    : audio_(audio), format_(format), frames_(frameCount(format, audio.size()))
{
    // Only whole blocks: the frames past the last one are read one by one.
    std::vector<ColumnPeak> level(static_cast<std::size_t>(frames_ / kBaseBlock));
    for (std::size_t block = 0; block < level.size(); ++block)
        level[block] = readPeak(audio_, format_, block * kBaseBlock, (block + 1) * kBaseBlock);
    // Each pass merges kFanOut neighbours into one block of the level above, and stops when fewer
    // than kFanOut blocks remain. Blocks left over from an uneven count stay only in their own
    // level. For example, 1000 frames give 15 base blocks covering 960 frames, then 3 blocks of
    // 256 covering 768.
    while (level.size() >= kFanOut) {
        std::vector<ColumnPeak> above(level.size() / kFanOut);
        for (std::size_t block = 0; block < above.size(); ++block) {
            ColumnPeak peak = level[block * kFanOut];
            for (std::size_t part = 1; part < kFanOut; ++part)
                peak = merged(peak, level[block * kFanOut + part]);
            above[block] = peak;
        }
        levels_.push_back(std::move(level));
        level = std::move(above);
    }
    if (!level.empty())
        levels_.push_back(std::move(level));
}

ColumnPeak PeakCache::framePeaks(std::uint64_t first, std::uint64_t end) const
{
    return readPeak(audio_, format_, first, end);
}

ColumnPeak PeakCache::rangePeak(std::uint64_t first, std::uint64_t end) const
{
    // From the start, the largest block that starts here and fits; frames
    // one by one where no block does (at most a base block at each end).
    ColumnPeak peak{1.0F, -1.0F};
    std::uint64_t at = first;
    while (at < end) {
        std::uint64_t size = kBaseBlock;
        int level = -1;
        for (std::size_t l = 0; l < levels_.size(); ++l, size *= kFanOut) {
            // A level is usable only if its block starts at at, ends by end and exists. The first
            // failure ends the search, so level is the largest run of usable levels counted up
            // from 0.
            if (at % size != 0 || at + size > end || at / size >= levels_[l].size())
                break;
            level = static_cast<int>(l);
        }
        if (level < 0) {
            // With no block, reads up to the next base-block boundary or to end, so the next pass
            // can start on an aligned frame.
            const std::uint64_t next = std::min(end, (at / kBaseBlock + 1) * kBaseBlock);
            peak = merged(peak, framePeaks(at, next));
            at = next;
            continue;
        }
        std::uint64_t blockSize = kBaseBlock;
        // Rebuilds the chosen level's block size from kBaseBlock, since size in the loop above has
        // already moved past it.
        for (int l = 0; l < level; ++l)
            blockSize *= kFanOut;
        peak = merged(peak, levels_[static_cast<std::size_t>(level)][at / blockSize]);
        at += blockSize;
    }
    return peak;
}

std::vector<ColumnPeak> PeakCache::peaks(const ColumnBounds& bounds) const
{
    if (frames_ == 0 || bounds.size() < 2)
        return {};
    // Same columns and clamping as boundedPeaks; only the way each extreme is found differs.
    std::vector<ColumnPeak> result(bounds.size() - 1);
    for (std::size_t column = 0; column < result.size(); ++column) {
        const auto [first, end] = columnSpan(bounds, column, frames_);
        result[column] = rangePeak(first, end);
    }
    return result;
}

} // namespace SBFManager
