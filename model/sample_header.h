#pragma once
// The 32-byte header that opens every sample block, and the rules that
// derive block lengths and tags from it.
#include "byte_order.h"
#include "pcm_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sbf {

inline constexpr std::size_t kSampleHeaderSize = 32;

// Byte offsets of the header fields.
namespace header_field {
inline constexpr std::size_t chunkCode = 16;
inline constexpr std::size_t chunkLength = 20;
inline constexpr std::size_t chunkWord = 24;
inline constexpr std::size_t size = 28;
} // namespace header_field

inline constexpr std::uint32_t kCodeData = fourCC("data");
inline constexpr std::uint32_t kCodeJunk = fourCC("JUNK");
inline constexpr std::uint32_t kCodeCue = fourCC("cue ");
// formatTag 1 (PCM) and channels 1 read together: how a reader finds a header.
inline constexpr std::uint32_t kBlockMarker = 0x00010001;

struct SampleHeader {
    PcmFormat format; // bytes 0..15, the fmt chunk body of a WAV file
    std::uint32_t chunkCode = 0;
    std::uint32_t chunkLength = 0;
    std::uint32_t chunkWord = 0;
    std::uint32_t size = 0;

    static SampleHeader parse(std::span<const std::uint8_t, kSampleHeaderSize> bytes);
    void writeTo(std::span<std::uint8_t, kSampleHeaderSize> bytes) const;
};

// 32 + size rounded up to a multiple of 32; nullopt when that does not fit
// in 32 bits (such a size lies outside the format).
constexpr std::optional<std::uint32_t> blockLength(std::uint32_t size)
{
    constexpr std::uint32_t largest = 0xFFFFFFFFu - 31u - 32u; // 0xFFFFFFC0
    if (size > largest)
        return std::nullopt;
    return (size + 32u + 31u) & ~31u;
}

// The lowest window (0..28) holding "data", "JUNK" or "cue " decides; 0 if none.
std::uint32_t scanTag(std::span<const std::uint8_t, kSampleHeaderSize> header);

// The tag as the list's Header Tag column shows it: "DATA", "JUNK", "CUE", "NONE".
std::string_view tagText(std::uint32_t tag);

inline bool startsWithMarker(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 && readU32(bytes, 0) == kBlockMarker;
}

} // namespace sbf
