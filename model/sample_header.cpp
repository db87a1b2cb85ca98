/*
 * Reads and writes the 32-byte sample header field by field at the offsets in header_field, the
 * first 16 bytes going through PcmFormat. It also maps the three chunk codes to the text the list
 * shows.
 */
#include "sample_header.h"

namespace sbf {

SampleHeader SampleHeader::parse(std::span<const std::uint8_t, kSampleHeaderSize> bytes)
{
    namespace f = header_field;
    SampleHeader h;
    h.format = PcmFormat::parse(bytes.first<PcmFormat::kSize>());
    h.chunkCode = readU32(bytes, f::chunkCode);
    h.chunkLength = readU32(bytes, f::chunkLength);
    h.chunkWord = readU32(bytes, f::chunkWord);
    h.size = readU32(bytes, f::size);
    return h;
}

void SampleHeader::writeTo(std::span<std::uint8_t, kSampleHeaderSize> bytes) const
{
    namespace f = header_field;
    format.writeTo(bytes.first<PcmFormat::kSize>());
    writeU32(bytes, f::chunkCode, chunkCode);
    writeU32(bytes, f::chunkLength, chunkLength);
    writeU32(bytes, f::chunkWord, chunkWord);
    writeU32(bytes, f::size, size);
}

std::uint32_t scanTag(std::span<const std::uint8_t, kSampleHeaderSize> header)
{
    // Every 4-byte window from 0 to 28 is tried, aligned or not, and the lowest match wins; for
    // example, "data" at 16 beats "JUNK" at 20.
    for (std::size_t p = 0; p + 4 <= kSampleHeaderSize; ++p) {
        const std::uint32_t word = readU32(header, p);
        if (word == kCodeData || word == kCodeJunk || word == kCodeCue)
            return word;
    }
    return 0;
}

std::string_view tagText(std::uint32_t tag)
{
    switch (tag) {
    case kCodeCue: return "CUE";
    case kCodeJunk: return "JUNK";
    case kCodeData: return "DATA";
    // Any other code, including the 0 scanTag returns, shows as NONE.
    default: return "NONE";
    }
}

} // namespace sbf
