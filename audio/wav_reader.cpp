#include "wav_reader.h"

#include "byte_order.h"
#include "pcm_format.h"

#include <cstddef>

namespace sbf::audio {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kRiffHeaderSize = 12; // "RIFF", length, "WAVE"

struct ChunkSearch {
    int status = kWavMissingChunk;
    std::span<const std::uint8_t> body;
};

// Walks the chunks of a RIFF body in order. Odd-length chunks carry a pad
// byte, as RIFF requires.
ChunkSearch findChunk(std::span<const std::uint8_t> riffBody, std::uint32_t code)
{
    std::size_t pos = 0;
    while (riffBody.size() - pos >= kChunkHeaderSize) {
        const std::uint32_t id = readU32(riffBody, pos);
        const std::uint32_t length = readU32(riffBody, pos + 4);
        pos += kChunkHeaderSize;
        if (length > riffBody.size() - pos)
            return {kWavTruncated, {}};
        if (id == code)
            return {kWavOk, riffBody.subspan(pos, length)};
        pos += length;
        if (length % 2 != 0 && pos < riffBody.size())
            ++pos;
    }
    return {kWavMissingChunk, {}};
}

} // namespace

int LoadWAVAudioInMemoryEx(std::span<const std::uint8_t> wavData, WAVData& result)
{
    if (wavData.size() < kRiffHeaderSize)
        return kWavTruncated;
    if (readU32(wavData, 0) != fourCC("RIFF") || readU32(wavData, 8) != fourCC("WAVE"))
        return kWavMalformed;
    const std::uint32_t riffLength = readU32(wavData, 4);
    if (riffLength < 4)
        return kWavMalformed;
    if (riffLength > wavData.size() - 8)
        return kWavTruncated;
    const auto riffBody = wavData.subspan(kRiffHeaderSize, riffLength - 4);

    const ChunkSearch fmt = findChunk(riffBody, fourCC("fmt "));
    if (fmt.status != kWavOk)
        return fmt.status;
    if (fmt.body.size() < PcmFormat::kSize)
        return kWavMalformed;
    if (readU16(fmt.body, 0) != kFormatTagPcm)
        return kWavNotPcm;

    const ChunkSearch data = findChunk(riffBody, fourCC("data"));
    if (data.status != kWavOk)
        return data.status;
    if (data.body.empty())
        return kWavMalformed;

    result = WAVData{};
    result.wfx = fmt.body.data();
    result.startAudio = data.body.data();
    result.audioBytes = static_cast<std::uint32_t>(data.body.size());
    return kWavOk;
}

} // namespace sbf::audio
