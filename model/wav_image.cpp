#include "wav_image.h"

#include "byte_order.h"
#include "sample_header.h"

#include <algorithm>
#include <cstring>

namespace sbf {

WavHeader WavHeader::withCodes()
{
    WavHeader h;
    h.riffCode = fourCC("RIFF");
    h.waveCode = fourCC("WAVE");
    h.fmtCode = fourCC("fmt ");
    return h;
}

void WavHeader::writeTo(std::span<std::uint8_t, kSize> bytes) const
{
    writeU32(bytes, 0, riffCode);
    writeU32(bytes, 4, riffLength);
    writeU32(bytes, 8, waveCode);
    writeU32(bytes, 12, fmtCode);
    writeU32(bytes, 16, fmtLength);
}

std::optional<std::uint32_t> wavImageLength(std::uint32_t size)
{
    if (size > 0xFFFFFFFFu - kWavImageOverhead)
        return std::nullopt;
    return size + kWavImageOverhead;
}

std::uint32_t buildWavImage(std::span<const std::uint8_t> block, std::span<std::uint8_t> image)
{
    if (block.size() < kSampleHeaderSize)
        return 0;
    const std::uint32_t size = readU32(block, header_field::size);
    const auto length = wavImageLength(size);
    if (!length || image.size() < *length || block.size() - kSampleHeaderSize < size)
        return 0;

    WavHeader header = WavHeader::withCodes();
    header.riffLength = size + 44;
    header.fmtLength = 16;
    header.writeTo(image.first<WavHeader::kSize>());
    // Format block and chunk code, then the size field and the data behind it.
    std::memcpy(image.data() + 20, block.data(), 20);
    std::memcpy(image.data() + 40, block.data() + header_field::size, std::size_t{size} + 4);

    // A chunk code other than "data" would not read as audio: mend the image.
    if (readU32(image, 36) != kCodeData) {
        writeU32(image, 36, kCodeData);
        writeU32(image, 40, size);
        writeU32(image, 44, 1);
    }
    return *length;
}

} // namespace sbf
