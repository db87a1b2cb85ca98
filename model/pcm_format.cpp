/*
 * Reads and writes the six fields of the 16-byte PCM format block at fixed offsets, using one
 * offset table for both `parse` and `writeTo`, so each field comes from and goes to the same two
 * or four bytes.
 */
#include "pcm_format.h"

#include "byte_order.h"

namespace sbf {
namespace {
namespace offset {
// The fields lie back to back with no gaps, and `bitsPerSample`'s two bytes end at 16, which is
// `kSize`, so the fixed-extent span covers every access.
constexpr std::size_t formatTag = 0;
constexpr std::size_t channels = 2;
constexpr std::size_t sampleRate = 4;
constexpr std::size_t byteRate = 8;
constexpr std::size_t blockAlign = 12;
constexpr std::size_t bitsPerSample = 14;
} // namespace offset
} // namespace

PcmFormat PcmFormat::parse(std::span<const std::uint8_t, kSize> bytes)
{
    PcmFormat f;
    f.formatTag = readU16(bytes, offset::formatTag);
    f.channels = readU16(bytes, offset::channels);
    f.sampleRate = readU32(bytes, offset::sampleRate);
    f.byteRate = readU32(bytes, offset::byteRate);
    f.blockAlign = readU16(bytes, offset::blockAlign);
    f.bitsPerSample = readU16(bytes, offset::bitsPerSample);
    return f;
}

void PcmFormat::writeTo(std::span<std::uint8_t, kSize> bytes) const
{
    writeU16(bytes, offset::formatTag, formatTag);
    writeU16(bytes, offset::channels, channels);
    writeU32(bytes, offset::sampleRate, sampleRate);
    writeU32(bytes, offset::byteRate, byteRate);
    writeU16(bytes, offset::blockAlign, blockAlign);
    writeU16(bytes, offset::bitsPerSample, bitsPerSample);
}

} // namespace sbf
