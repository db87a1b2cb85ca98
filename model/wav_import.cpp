#include "wav_import.h"

#include "riff_chunks.h"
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
// The canonical layout the import takes: the fmt chunk first, with the plain
// 16-byte body, so the format sits at a fixed place in the prefix.
constexpr std::size_t kFmtChunkAt = riff::kFileHeaderSize;
constexpr std::size_t kFormatAt = kFmtChunkAt + riff::kChunkHeaderSize;
// Only 16-bit mono is taken.
constexpr std::uint64_t kBytesPerFrame = 2;

PcmFormat formatOf(std::span<const std::uint8_t, kWavPrefixSize> prefix)
{
    return PcmFormat::parse(prefix.subspan<kFormatAt, PcmFormat::kSize>());
}

// RIFF WAVE with a plain 16-byte fmt chunk first, PCM, one channel; then the
// 16-bit sample width that the refusal message names.
bool isSupportedFormat(std::span<const std::uint8_t, kWavPrefixSize> prefix)
{
    const PcmFormat format = formatOf(prefix);
    return readU32(prefix, riff::kRiffCodeAt) == kCodeRiff && readU32(prefix, riff::kFormCodeAt) == kCodeWave &&
           readU32(prefix, kFmtChunkAt + riff::kChunkCodeAt) == kCodeFmt &&
           readU32(prefix, kFmtChunkAt + riff::kChunkLengthAt) == PcmFormat::kSize &&
           format.formatTag == kFormatTagPcm && format.channels == 1 && format.bitsPerSample == 16;
}

// The first "data" chunk; other chunks (LIST, fact, cue ...) and their pad
// bytes are passed over. The RIFF length is not trusted: the file's end is.
std::optional<RiffChunk> findDataChunk(ByteSource& source)
{
    const auto chunk = findRiffChunk(source, kFmtChunkAt, source.size(), kCodeData);
    if (!chunk || chunk->code != kCodeData)
        return std::nullopt;
    return chunk;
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

// The header, whose chunk word repeats the audio's first four bytes.
void writeImportedHeader(const ImportPlan& plan, std::span<std::uint8_t> bytes, std::uint32_t firstWord)
{
    std::copy(plan.formatBlock.begin(), plan.formatBlock.end(), bytes.begin());
    writeU32(bytes, header_field::chunkCode, kCodeData);
    writeU32(bytes, header_field::chunkLength, plan.dataLength);
    writeU32(bytes, header_field::chunkWord, firstWord);
    writeU32(bytes, header_field::size, plan.dataLength);
}

// The header over a block whose audio is already in place.
void writeImportedHeader(const ImportPlan& plan, std::span<std::uint8_t> bytes)
{
    writeImportedHeader(plan, bytes, readU32(bytes, kSampleHeaderSize));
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
    const auto data = findDataChunk(source);
    if (!data)
        return plan;
    plan.dataOffset = data->bodyAt;
    plan.dataLength = data->length;
    // Streaming writers leave a placeholder length (0x7FFFF000, 0xFFFFFFFF)
    // they never come back to fix; like every audio tool, take the whole
    // frames that are really there rather than gigabytes of silence.
    if (data->cutOff())
        plan.dataLength = static_cast<std::uint32_t>(data->present - data->present % kBytesPerFrame);
    if (!fitsImport(plan.dataLength))
        return plan;
    std::copy_n(prefix.begin() + kFormatAt, plan.formatBlock.size(), plan.formatBlock.begin());
    const PcmFormat format = formatOf(prefix);
    plan.sampleRate = format.sampleRate;
    plan.byteRate = format.byteRate;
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

std::array<ByteRun, 3> ImportedPieces::runs() const
{
    return {ByteRun{header.data(), header.size()}, ByteRun::fromFile(dataOffset, fromFile), ByteRun{nullptr, zeros}};
}

std::optional<ImportedPieces> importedPieces(const ImportPlan& plan, ByteSource& source)
{
    const auto length = blockLength(plan.dataLength);
    if (plan.status != ImportStatus::Accepted || !length)
        return std::nullopt;
    std::array<std::uint8_t, 4> first{};
    if (!source.readAt(plan.dataOffset, first))
        return std::nullopt; // past the file's end the word stays zero, as in a built block
    ImportedPieces pieces;
    writeImportedHeader(plan, pieces.header, readU32(first, 0));
    const std::uint64_t body = *length - kSampleHeaderSize;
    const std::uint64_t present = source.size() > plan.dataOffset ? source.size() - plan.dataOffset : 0;
    pieces.dataOffset = plan.dataOffset;
    pieces.fromFile = std::min(body, present);
    pieces.zeros = body - pieces.fromFile;
    return pieces;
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
    if (std::uint64_t{monoFrames.size()} * 2 != plan.dataLength || plan.sampleRate == 0)
        return nullptr;
    DecodedBlockBuilder builder(monoFrames.size(), plan.sampleRate);
    builder.append(monoFrames);
    return builder.finish();
}

DecodedBlockBuilder::DecodedBlockBuilder(std::uint64_t frameCount, std::uint32_t sampleRate)
    : plan_(planDecoded(frameCount, sampleRate)), block_(allocateBlock(plan_, bytes_)), at_(kSampleHeaderSize)
{
}

void DecodedBlockBuilder::append(std::span<const std::int16_t> frames)
{
    if (!block_)
        return;
    const std::size_t end = kSampleHeaderSize + plan_.dataLength;
    for (const std::int16_t frame : frames) {
        if (at_ >= end)
            break;
        writeU16(bytes_, at_, static_cast<std::uint16_t>(frame));
        at_ += 2;
    }
}

std::unique_ptr<std::uint8_t[]> DecodedBlockBuilder::finish()
{
    if (!block_)
        return nullptr;
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.end(), std::uint8_t{0});
    writeImportedHeader(plan_, bytes_);
    bytes_ = {};
    return std::move(block_);
}

} // namespace sbf
