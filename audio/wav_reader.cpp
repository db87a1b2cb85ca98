/*
 * Locates the format and audio chunks of an in-memory RIFF WAVE image and returns pointers into
 * that image rather than copies. The loader checks the file header and the RIFF length, and
 * narrows the image to the RIFF body. It then asks findChunk for "fmt " and then for "data". Each
 * search runs findRiffChunk over a MemorySource on that body, and its status is passed straight
 * back to the caller.
 */
#include "wav_reader.h"

#include "byte_order.h"
#include "byte_source.h"
#include "pcm_format.h"
#include "riff_chunks.h"

#include <cstddef>

namespace sbf::audio {
namespace {

struct ChunkSearch {
    int status = kWavMissingChunk;
    std::span<const std::uint8_t> body;
};

// The first chunk of that code in a RIFF body; a chunk before it that runs
// past the body's end makes the image truncated.
ChunkSearch findChunk(std::span<const std::uint8_t> riffBody, std::uint32_t code)
{
    MemorySource source(riffBody);
    const auto chunk = findRiffChunk(source, 0, riffBody.size(), code);
    if (!chunk)
        return {kWavMissingChunk, {}};
    if (chunk->cutOff())
        return {kWavTruncated, {}};
    return {kWavOk, riffBody.subspan(static_cast<std::size_t>(chunk->bodyAt), chunk->length)};
}

} // namespace

int LoadWAVAudioInMemoryEx(std::span<const std::uint8_t> wavData, WAVData& result)
{
    if (wavData.size() < riff::kFileHeaderSize)
        return kWavTruncated;
    if (readU32(wavData, riff::kRiffCodeAt) != fourCC("RIFF") || readU32(wavData, riff::kFormCodeAt) != fourCC("WAVE"))
        return kWavMalformed;
    const std::uint32_t riffLength = readU32(wavData, riff::kRiffLengthAt);
    // The length counts from the form code on: "WAVE", then the chunks.
    constexpr std::size_t kFormCodeSize = riff::kFileHeaderSize - riff::kFormCodeAt;
    if (riffLength < kFormCodeSize)
        return kWavMalformed;
    // The subtraction cannot wrap, because the size check above already ensures the image reaches
    // past the form code.
    if (riffLength > wavData.size() - riff::kFormCodeAt)
        return kWavTruncated;
    const auto riffBody = wavData.subspan(riff::kFileHeaderSize, riffLength - kFormCodeSize);

    const ChunkSearch fmt = findChunk(riffBody, fourCC("fmt "));
    if (fmt.status != kWavOk)
        return fmt.status;
    if (fmt.body.size() < PcmFormat::kSize)
        return kWavMalformed;
    if (PcmFormat::parse(fmt.body.first<PcmFormat::kSize>()).formatTag != kFormatTagPcm)
        return kWavNotPcm;

    const ChunkSearch data = findChunk(riffBody, fourCC("data"));
    if (data.status != kWavOk)
        return data.status;
    if (data.body.empty())
        return kWavMalformed;

    // Cleared first so that the loop and seek fields read zero; nothing is written before every
    // check has passed.
    result = WAVData{};
    result.wfx = fmt.body.data();
    result.startAudio = data.body.data();
    // The cast fits: the chunk lies inside a body no longer than the 32-bit RIFF length.
    result.audioBytes = static_cast<std::uint32_t>(data.body.size());
    return kWavOk;
}

} // namespace sbf::audio
