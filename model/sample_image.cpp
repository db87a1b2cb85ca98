/*
 * Builds a sample's WAV image into buffers the caller owns. Both overloads send an entry with its
 * own file to that file, as a ByteSource. Otherwise they use the caller's source, a ByteSource or
 * a RangeCopier, which the build template reads alike through readAt. The block comes from memory
 * unless sourceLength places it in the file.
 */
#include "sample_image.h"

#include "byte_source.h"
#include "range_copy.h"
#include "sbf_archive.h"
#include "wav_image.h"

namespace sbf {
namespace {

// Templated so both source types share one body; each needs only a readAt returning an optional
// count.
template <typename Source>
SampleImageResult build(const SampleEntry& entry, Source* file, std::vector<std::uint8_t>& blockScratch,
                        std::vector<std::uint8_t>& image, std::span<const std::uint8_t>* blockUsed)
{
    std::span<const std::uint8_t> block = entry.block();
    if (entry.sourceLength != 0) {
        if (!file)
            return SampleImageResult::Unreadable;
        // The scratch is sized to the block's length in the file, so a full read fills it exactly.
        blockScratch.resize(entry.sourceLength);
        const auto got = file->readAt(entry.sourceOffset, blockScratch);
        if (!got)
            return SampleImageResult::Unreadable;
        // A read ending early means the file is now shorter than when it was loaded.
        if (*got < blockScratch.size())
            return SampleImageResult::FileChanged;
        block = blockScratch;
    }
    const auto length = wavImageLength(entry.size);
    // An empty block, held or read, gives Unreadable rather than an image of zeros.
    if (!length || block.empty())
        return SampleImageResult::Unreadable;
    image.assign(*length, 0);
    // The image is zero-filled at full length first; a returned count other than that length is
    // taken as failure.
    if (buildWavImage(block, image) != *length)
        return SampleImageResult::Unreadable;
    if (blockUsed)
        *blockUsed = block;
    return SampleImageResult::Built;
}

} // namespace

SampleImageResult buildSampleImage(const SampleEntry& entry, ByteSource* file, std::vector<std::uint8_t>& blockScratch,
                                   std::vector<std::uint8_t>& image, std::span<const std::uint8_t>* blockUsed)
{
    if (entry.file)
        return build(entry, static_cast<ByteSource*>(entry.file.get()), blockScratch, image, blockUsed);
    return build(entry, file, blockScratch, image, blockUsed);
}

SampleImageResult buildSampleImage(const SampleEntry& entry, const RangeCopier* file,
                                   std::vector<std::uint8_t>& blockScratch, std::vector<std::uint8_t>& image,
                                   std::span<const std::uint8_t>* blockUsed)
{
    // A block's own file is the truth for it, whatever file the caller has.
    if (entry.file)
        return build(entry, static_cast<ByteSource*>(entry.file.get()), blockScratch, image, blockUsed);
    return build(entry, file, blockScratch, image, blockUsed);
}

} // namespace sbf
