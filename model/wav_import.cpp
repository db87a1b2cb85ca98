#include "wav_import.h"

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace sbf {
namespace {

constexpr std::uint32_t kCodeRiff = fourCC("RIFF");
constexpr std::uint32_t kCodeWave = fourCC("WAVE");
constexpr std::uint32_t kCodeFmt = fourCC("fmt ");
// The fmt chunk has a fixed 16-byte body, so the chunk after it starts here.
constexpr std::uint64_t kFirstChunkAfterFmt = 36;
// Only 16-bit mono is taken.
constexpr std::uint64_t kBytesPerFrame = 2;

// RIFF WAVE with a plain 16-byte fmt chunk, PCM, one channel; then the 16-bit
// sample width that the refusal message names.
bool isSupportedFormat(std::span<const std::uint8_t> prefix)
{
    return readU32(prefix, 0) == kCodeRiff && readU32(prefix, 12) == kCodeFmt && readU32(prefix, 8) == kCodeWave &&
           readU32(prefix, 16) == 16 && readU16(prefix, 20) == 1 && readU16(prefix, 22) == 1 &&
           readU16(prefix, 34) == 16;
}

// Walks the chunks after fmt to the "data" chunk; other chunks (LIST, fact,
// cue ...) and their pad bytes are passed over.
bool findDataChunk(ByteSource& source, std::uint64_t& dataOffset, std::uint32_t& dataLength)
{
    const std::uint64_t end = source.size();
    std::uint64_t pos = kFirstChunkAfterFmt;
    std::array<std::uint8_t, 8> chunk{};
    while (end - pos >= chunk.size()) {
        const auto got = source.readAt(pos, chunk);
        if (!got || *got != chunk.size())
            return false;
        const std::uint32_t length = readU32(chunk, 4);
        if (readU32(chunk, 0) == kCodeData) {
            dataOffset = pos + chunk.size();
            dataLength = length;
            return true;
        }
        const std::uint64_t skip = chunk.size() + std::uint64_t{length} + (length & 1u);
        if (end - pos < skip)
            return false;
        pos += skip;
    }
    return false;
}

// checkSample answers L + 8 as a positive 32-bit value; larger claims are refused.
bool fitsImport(std::uint64_t dataLength)
{
    return dataLength != 0 && dataLength <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) - 8u;
}

// An uninitialised block of the plan's length, or null.
std::unique_ptr<std::uint8_t[]> allocateBlock(const ImportPlan& plan, std::span<std::uint8_t>& bytes)
{
    const auto length = blockLength(plan.dataLength);
    if (plan.status != ImportStatus::Accepted || !length)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[*length]);
    if (block)
        bytes = std::span<std::uint8_t>(block.get(), *length);
    else
        errno = ENOMEM; // the caller tells a memory shortage from a refusal
    return block;
}

// The header over a block whose audio is already in place.
void writeImportedHeader(const ImportPlan& plan, std::span<std::uint8_t> bytes)
{
    std::copy(plan.formatBlock.begin(), plan.formatBlock.end(), bytes.begin());
    writeU32(bytes, header_field::chunkCode, kCodeData);
    writeU32(bytes, header_field::chunkLength, plan.dataLength);
    writeU32(bytes, header_field::chunkWord, readU32(bytes, kSampleHeaderSize));
    writeU32(bytes, header_field::size, plan.dataLength);
}

} // namespace

ImportPlan planImport(ByteSource& source)
{
    ImportPlan plan;
    std::array<std::uint8_t, kWavPrefixSize> prefix{};
    const auto got = source.readAt(0, prefix);
    if (!got || *got < prefix.size())
        return plan;
    if (!isSupportedFormat(prefix)) {
        plan.status = ImportStatus::Unsupported;
        return plan;
    }
    if (!findDataChunk(source, plan.dataOffset, plan.dataLength))
        return plan;
    // Streaming writers leave a placeholder length (0x7FFFF000, 0xFFFFFFFF)
    // they never come back to fix; like every audio tool, take the whole
    // frames that are really there rather than gigabytes of silence.
    const std::uint64_t present = source.size() - plan.dataOffset;
    if (plan.dataLength > present)
        plan.dataLength = static_cast<std::uint32_t>(present - present % kBytesPerFrame);
    if (!fitsImport(plan.dataLength))
        return plan;
    std::copy_n(prefix.begin() + 20, plan.formatBlock.size(), plan.formatBlock.begin());
    plan.sampleRate = readU32(prefix, 24);
    plan.byteRate = readU32(prefix, 28);
    plan.status = ImportStatus::Accepted;
    return plan;
}

std::unique_ptr<std::uint8_t[]> buildImportedBlock(const ImportPlan& plan, ByteSource& source)
{
    std::span<std::uint8_t> bytes;
    auto block = allocateBlock(plan, bytes);
    if (!block)
        return nullptr;
    // Audio and whatever follows it in the file, up to the block's end; zeros
    // past the file's end.
    const auto body = bytes.subspan(kSampleHeaderSize);
    const auto got = source.readAt(plan.dataOffset, body);
    if (!got)
        return nullptr;
    std::fill(body.begin() + static_cast<std::ptrdiff_t>(*got), body.end(), std::uint8_t{0});
    writeImportedHeader(plan, bytes);
    return block;
}

ImportPlan planDecoded(std::uint64_t frameCount, std::uint32_t sampleRate)
{
    ImportPlan plan;
    constexpr std::uint32_t bytesPerFrame = 2;
    if (frameCount > std::numeric_limits<std::uint32_t>::max() / bytesPerFrame || !fitsImport(frameCount * bytesPerFrame))
        return plan;
    if (sampleRate == 0 || sampleRate > std::numeric_limits<std::uint32_t>::max() / bytesPerFrame)
        return plan;
    PcmFormat format;
    format.formatTag = kFormatTagPcm;
    format.channels = 1;
    format.sampleRate = sampleRate;
    format.byteRate = sampleRate * bytesPerFrame;
    format.blockAlign = bytesPerFrame;
    format.bitsPerSample = 16;
    format.writeTo(plan.formatBlock);
    plan.sampleRate = format.sampleRate;
    plan.byteRate = format.byteRate;
    plan.dataLength = static_cast<std::uint32_t>(frameCount * bytesPerFrame);
    plan.dataOffset = 44; // where such a file's audio starts
    plan.status = ImportStatus::Accepted;
    return plan;
}

std::unique_ptr<std::uint8_t[]> buildDecodedBlock(const ImportPlan& plan, std::span<const std::int16_t> monoFrames)
{
    if (std::uint64_t{monoFrames.size()} * 2 != plan.dataLength)
        return nullptr;
    std::span<std::uint8_t> bytes;
    auto block = allocateBlock(plan, bytes);
    if (!block)
        return nullptr;
    std::size_t at = kSampleHeaderSize;
    for (const std::int16_t frame : monoFrames) {
        writeU16(bytes, at, static_cast<std::uint16_t>(frame));
        at += 2;
    }
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), std::uint8_t{0});
    writeImportedHeader(plan, bytes);
    return block;
}

} // namespace sbf
