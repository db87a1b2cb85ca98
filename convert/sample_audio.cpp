/*
 * Reads the sound of archive samples and WAV images as 16-bit frames and measures their loudness.
 * entryAudio reads an entry's block, parses its header and returns the data bytes after it, with
 * the holder that keeps them alive. entryFrames and the index-based wrappers go through it, and
 * framesOf widens 8- or 16-bit PCM to int16. imageFrames reads an export image at fixed offsets,
 * and imageLoudness measures it without letting allocation failure escape.
 */
#include "sample_audio.h"

#include "block_read.h"
#include "byte_order.h"
#include "loudness.h"
#include "pcm_format.h"
#include "sample_header.h"
#include "wav_image.h"

#include <new>
#include <utility>

namespace sbf::convert {
namespace {

std::optional<std::vector<std::int16_t>> framesOf(const PcmFormat& format, std::span<const std::uint8_t> data)
{
    std::vector<std::int16_t> frames;
    if (format.bitsPerSample == 16) {
        // An odd trailing byte is dropped by the division.
        frames.resize(data.size() / 2);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>(readU16(data, i * 2));
    } else if (format.bitsPerSample == 8) {
        frames.resize(data.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
    } else {
        // Any other width gives nullopt, and every caller passes that on.
        return std::nullopt;
    }
    return frames;
}

} // namespace

std::optional<SampleAudio> entryAudio(const SampleEntry& entry)
{
    BlockBytes read = readBlock(entry);
    const std::span<const std::uint8_t> block = read.bytes;
    if (!read.ok() || block.size() < kSampleHeaderSize)
        return std::nullopt;
    const SampleHeader header = SampleHeader::parse(block.first<kSampleHeaderSize>());
    // The data stops at entry.size, which leaves out any fill. A size larger than the block is cut
    // to what the block holds after its header.
    return SampleAudio{header.format,
                       block.subspan(kSampleHeaderSize)
                           .first(std::min<std::size_t>(entry.size, block.size() - kSampleHeaderSize)),
                       std::move(read.holder)};
}

std::optional<SampleAudio> sampleAudio(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    if (entry == nullptr)
        return std::nullopt;
    return entryAudio(*entry);
}

std::optional<std::vector<std::int16_t>> entryFrames(const SampleEntry& entry)
{
    const auto audio = entryAudio(entry);
    if (!audio)
        return std::nullopt;
    return framesOf(audio->format, audio->data);
}

std::optional<std::vector<std::int16_t>> sampleFrames(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    if (entry == nullptr)
        return std::nullopt;
    return entryFrames(*entry);
}

std::optional<std::uint32_t> sampleRate(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    // A rate of 0 counts as unknown, so sampleLoudness never measures at a zero rate.
    if (entry == nullptr || entry->sampleRate == 0)
        return std::nullopt;
    return entry->sampleRate;
}

std::optional<double> sampleLoudness(const SbfArchive& archive, std::uint32_t index)
{
    const auto rate = sampleRate(archive, index);
    const auto frames = sampleFrames(archive, index);
    if (!rate || !frames)
        return std::nullopt;
    return integratedLoudness(std::span<const std::int16_t>(*frames), *rate);
}


std::optional<PcmFormat> imageFrames(std::span<const std::uint8_t> wavImage, std::vector<std::int16_t>& frames)
{
    // "RIFF" header, the format block, then "data" and its length.
    constexpr std::size_t formatAt = WavHeader::kSize;
    // After the format block come the 4-byte "data" tag and the 4-byte length that sizeAt points
    // to; the audio starts right after.
    constexpr std::size_t sizeAt = formatAt + PcmFormat::kSize + 4;
    constexpr std::size_t dataAt = sizeAt + 4;
    if (wavImage.size() < dataAt)
        return std::nullopt;
    const PcmFormat format = PcmFormat::parse(wavImage.subspan(formatAt).first<PcmFormat::kSize>());
    const std::uint32_t size = readU32(wavImage, sizeAt);
    // The declared data length is trusted only as far as the image reaches.
    auto decoded = framesOf(format, wavImage.subspan(dataAt).first(std::min<std::size_t>(size, wavImage.size() - dataAt)));
    if (!decoded)
        return std::nullopt;
    frames = std::move(*decoded);
    return format;
}

std::optional<double> imageLoudness(std::span<const std::uint8_t> wavImage)
{
    // Called on unpack's worker threads, where nothing may throw: a sample
    // too large to measure gets no loudness, and its file is still written.
    try {
        std::vector<std::int16_t> frames;
        const auto format = imageFrames(wavImage, frames);
        // A zero rate gets no loudness, as in sampleRate.
        if (!format || format->sampleRate == 0)
            return std::nullopt;
        return integratedLoudness(std::span<const std::int16_t>(frames), format->sampleRate);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace sbf::convert
