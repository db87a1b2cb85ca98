/*
 * Builds a new sample entry from part of an old one's audio: either the frame range kept, or
 * everything but it. The old whole block is copied, and its frames are spliced into a fresh
 * zero-padded block of blockLength size. Header fields that tracked the old size or first audio
 * word follow the new ones. A bad range or an allocation failure returns an empty entry.
 */
#include "sample_trim.h"

#include "byte_order.h"
#include "sample_header.h"

#include <algorithm>
#include <new>
#include <vector>

namespace sbf {

std::uint64_t sampleFrames(const SampleEntry& entry)
{
    return entry.blockAlign == 0 ? 0 : entry.size / entry.blockAlign;
}

SampleEntry trimmedEntry(const SampleEntry& entry, FrameRange range, TrimKeep keep)
{
    const std::uint64_t frames = sampleFrames(entry);
    // Ranges are half-open [first, end); an empty range, or one past the last frame, is refused.
    if (range.first >= range.end || range.end > frames)
        return {};
    const std::uint64_t align = entry.blockAlign;
    // Example: 100 frames, range 10..30: Range keeps 20, the other choice keeps 80.
    const std::uint64_t keptFrames = keep == TrimKeep::Range ? range.end - range.first : frames - (range.end - range.first);
    if (keptFrames == 0)
        return {};
    // Fits: no more than the old size, which was 32 bits.
    const auto size = static_cast<std::uint32_t>(keptFrames * align);
    const auto length = blockLength(size);
    if (!length)
        return {};
    try {
        const std::vector<std::uint8_t> old = wholeBlock(entry);
        // A whole block is 64 bytes at least: the first audio word is there.
        if (old.size() < std::max<std::uint64_t>(kSampleHeaderSize + 4, kSampleHeaderSize + std::uint64_t{entry.size}))
            return {};
        const std::uint8_t* audio = old.data() + kSampleHeaderSize;
        std::vector<std::uint8_t> block(*length, 0);
        std::uint8_t* out = block.data() + kSampleHeaderSize;
        if (keep == TrimKeep::Range) {
            out = std::copy(audio + range.first * align, audio + range.end * align, out);
        } else {
            out = std::copy(audio, audio + range.first * align, out);
            out = std::copy(audio + range.end * align, audio + frames * align, out);
        }

        SampleHeader header = SampleHeader::parse(std::span(old).first<kSampleHeaderSize>());
        // chunkLength and chunkWord change only when they held the old size or the old first audio
        // word; other values are kept as they were.
        if (header.chunkLength == header.size)
            header.chunkLength = size;
        if (header.chunkWord == readU32(old, kSampleHeaderSize))
            header.chunkWord = readU32(block, kSampleHeaderSize);
        header.size = size;
        header.writeTo(std::span(block).first<kSampleHeaderSize>());
        return blockEntry(block);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace sbf
