#include "sample_measure.h"

#include "byte_source.h"
#include "loudness.h"
#include "sample_audio.h"
#include "sample_levels.h"
#include "sbf_archive.h"
#include "sha256.h"
#include "wav_image.h"

#include <algorithm>
#include <array>

namespace sbf::convert {
namespace {

// A block whose file ends more than this before the block does is measured
// from what exists: its image is never built whole, so a few bytes that claim
// 4 GiB cost no more memory than they hold.
constexpr std::uint64_t kLargestMissing = std::uint64_t{1} << 20;

// The block as held, or the part of it the file holds, read into scratch.
SampleImageResult presentBlock(const SampleEntry& entry, ByteSource* file, std::vector<std::uint8_t>& scratch,
                               std::span<const std::uint8_t>& block)
{
    block = entry.block();
    if (entry.sourceLength == 0)
        return block.empty() ? SampleImageResult::Unreadable : SampleImageResult::Built;
    ByteSource* source = entry.file ? entry.file.get() : file;
    if (source == nullptr)
        return SampleImageResult::Unreadable;
    scratch.resize(entry.sourceLength);
    const auto got = source->readAt(entry.sourceOffset, scratch);
    if (!got)
        return SampleImageResult::Unreadable;
    if (*got < scratch.size())
        return SampleImageResult::FileChanged;
    block = scratch;
    return SampleImageResult::Built;
}

// The digest of the whole image (what export writes: the missing data as
// zeros) over image, which holds its head and the data present, then zeros.
std::string streamedDigest(std::span<const std::uint8_t> image, std::uint64_t zeros)
{
    static constexpr std::array<std::uint8_t, 65536> kZeros{};
    Sha256 digest;
    digest.update(image);
    while (zeros > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(zeros, kZeros.size()));
        digest.update(std::span(kZeros).first(piece));
        zeros -= piece;
    }
    return hexText(digest.finish());
}

} // namespace

SampleMeasure measureSample(const SampleEntry& entry, ByteSource* file, MeasureWants wants, MeasureScratch& scratch)
{
    SampleMeasure measure;
    std::span<const std::uint8_t> block;
    measure.result = presentBlock(entry, file, scratch.block, block);
    if (measure.result != SampleImageResult::Built)
        return measure;
    const auto parts = wavImageParts(block);
    if (!parts) {
        measure.result = SampleImageResult::Unreadable;
        return measure;
    }
    const bool cutOff = parts->zeros > kLargestMissing;
    // Whole, or head and the data present; the missing tail is silence.
    scratch.image.assign(cutOff ? parts->headLength + parts->data.size() : parts->length(), 0);
    std::copy_n(parts->head.begin(), parts->headLength, scratch.image.begin());
    std::copy(parts->data.begin(), parts->data.end(), scratch.image.begin() + static_cast<std::ptrdiff_t>(parts->headLength));
    if (wants.sha256)
        measure.sha256 = cutOff ? streamedDigest(scratch.image, parts->zeros) : sha256Hex(scratch.image);
    if (!wants.loudness && !wants.peak && !wants.frames)
        return measure;
    const auto format = imageFrames(scratch.image, scratch.frames);
    if (!format)
        return measure;
    const std::span<const std::int16_t> frames(scratch.frames);
    measure.rate = format->sampleRate;
    measure.channels = format->channels;
    if (wants.loudness && format->sampleRate != 0)
        measure.loudness = integratedLoudness(frames, format->sampleRate);
    if (wants.peak)
        measure.peak = peakDbfs(frames);
    if (wants.frames)
        measure.frames = frames;
    return measure;
}

} // namespace sbf::convert
