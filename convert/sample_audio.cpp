#include "sample_audio.h"

#include "byte_order.h"
#include "loudness.h"
#include "sample_header.h"

namespace sbf::convert {

std::optional<std::vector<std::int16_t>> sampleFrames(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    if (entry == nullptr)
        return std::nullopt;
    const std::span<const std::uint8_t> block = entry->block();
    if (block.size() < kSampleHeaderSize)
        return std::nullopt;
    const SampleHeader header = SampleHeader::parse(block.first<kSampleHeaderSize>());
    const std::span<const std::uint8_t> data = block.subspan(kSampleHeaderSize).first(
        std::min<std::size_t>(entry->size, block.size() - kSampleHeaderSize));
    std::vector<std::int16_t> frames;
    if (header.format.bitsPerSample == 16) {
        frames.resize(data.size() / 2);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>(readU16(data, i * 2));
    } else if (header.format.bitsPerSample == 8) {
        frames.resize(data.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
    } else {
        return std::nullopt;
    }
    return frames;
}

std::optional<std::uint32_t> sampleRate(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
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

} // namespace sbf::convert
