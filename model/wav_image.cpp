/*
 * Builds the RIFF WAVE image of a sample block: a head made from the block's sample header, the
 * audio data the block holds, then zeros. wavImageParts works out the parts from the header and
 * the count of available bytes, and its span overload also points data into a block held in
 * memory. runs and runsInFile turn the parts into three ByteRuns, with the middle one either in
 * memory or a file range. buildWavImage copies the head and data into the caller's zero-filled
 * buffer.
 */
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

// Fills image bytes 0..19; the fmt body and the data chunk header that follow come from the sample
// header.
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
    // Example: the largest size accepted is 0xFFFFFFCB, because anything larger would wrap when 52
    // is added.
    if (size > 0xFFFFFFFFu - kWavImageOverhead)
        return std::nullopt;
    return size + kWavImageOverhead;
}

std::array<ByteRun, 3> WavImageParts::runs() const
{
    return {ByteRun{head.data(), headLength}, ByteRun{data.data(), data.size()}, ByteRun{nullptr, zeros}};
}

std::array<ByteRun, 3> WavImageParts::runsInFile(std::uint64_t blockOffset) const
{
    return {ByteRun{head.data(), headLength}, ByteRun::fromFile(blockOffset + dataStart, dataLength),
            ByteRun{nullptr, zeros}};
}

std::uint32_t WavImageParts::length() const
{
    // Cannot overflow: headLength, dataLength and zeros add up to size + 52, which wavImageLength
    // already bounded.
    return static_cast<std::uint32_t>(headLength + dataLength + zeros);
}

std::optional<WavImageParts> wavImageParts(std::span<const std::uint8_t, kSampleHeaderSize> header,
                                           std::uint64_t available)
{
    const std::uint32_t size = readU32(header, header_field::size);
    const auto length = wavImageLength(size);
    if (!length || available < kSampleHeaderSize)
        return std::nullopt;

    WavImageParts parts;
    const std::span<std::uint8_t> head(parts.head);
    WavHeader wav = WavHeader::withCodes();
    // The RIFF length is the whole image, size + 52, less the 8 bytes of the RIFF chunk's own code
    // and length.
    wav.riffLength = size + 44;
    wav.fmtLength = 16;
    wav.writeTo(head.first<WavHeader::kSize>());
    // Format block, chunk code and the size field.
    std::memcpy(head.data() + 20, header.data(), 20);
    std::memcpy(head.data() + 40, header.data() + header_field::size, 4);
    parts.headLength = 44;
    std::size_t skipped = 0;
    // A chunk code other than "data" would not read as audio: mend the image,
    // whose word after the length then reads 1 in place of the first data.
    if (readU32(head, 36) != kCodeData) {
        writeU32(head, 36, kCodeData);
        writeU32(head, 40, size);
        // Image bytes 44..47 become 1 in place of the first data word, so the data is taken from 4
        // bytes further into the block.
        writeU32(head, 44, 1);
        parts.headLength = 48;
        skipped = 4;
    }
    // held counts the data bytes that are really present. Example: size 1000 with only 600 bytes
    // after the header gives dataLength 600 and zeros 1052 - 44 - 600 = 408.
    const std::uint64_t held = std::min<std::uint64_t>(size, available - kSampleHeaderSize);
    // When the mended word uses up all the data held, dataLength stays 0 and the image is the head
    // followed by zeros.
    if (held > skipped) {
        parts.dataStart = kSampleHeaderSize + skipped;
        parts.dataLength = held - skipped;
    }
    parts.zeros = std::uint64_t{*length} - parts.headLength - parts.dataLength;
    return parts;
}

std::optional<WavImageParts> wavImageParts(std::span<const std::uint8_t> block)
{
    if (block.size() < kSampleHeaderSize)
        return std::nullopt;
    auto parts = wavImageParts(block.first<kSampleHeaderSize>(), block.size());
    if (parts && parts->dataLength > 0)
        parts->data = block.subspan(static_cast<std::size_t>(parts->dataStart), static_cast<std::size_t>(parts->dataLength));
    return parts;
}

std::uint32_t buildWavImage(std::span<const std::uint8_t> block, std::span<std::uint8_t> image)
{
    const auto parts = wavImageParts(block);
    // Only the head and the data are copied here; every other byte of the image relies on the
    // caller's buffer already being zero.
    if (!parts || image.size() < parts->length())
        return 0;
    std::memcpy(image.data(), parts->head.data(), parts->headLength);
    if (!parts->data.empty())
        std::memcpy(image.data() + parts->headLength, parts->data.data(), parts->data.size());
    return parts->length();
}

} // namespace sbf
