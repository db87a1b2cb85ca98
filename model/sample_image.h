#pragma once
// A sample's WAV image (what export writes) built from its block as held, or
// read from the file the archive's headers were loaded from: the entry's own
// when it shares one, else the one given.
#include <cstdint>
#include <span>
#include <vector>

namespace sbf {

class ByteSource;
class RangeCopier;
struct SampleEntry;

enum class SampleImageResult {
    Built,
    Unreadable,  // no block held and no file, a read error, or a header no image can be built from
    FileChanged, // the file holds fewer bytes than when it was loaded
};

// image receives the whole image; blockScratch holds the block when it is read
// from file. Both are reused between calls. May throw std::bad_alloc.
// blockUsed, when given, receives the block the image was built from.
SampleImageResult buildSampleImage(const SampleEntry& entry, ByteSource* file, std::vector<std::uint8_t>& blockScratch,
                                   std::vector<std::uint8_t>& image,
                                   std::span<const std::uint8_t>* blockUsed = nullptr);
SampleImageResult buildSampleImage(const SampleEntry& entry, const RangeCopier* file,
                                   std::vector<std::uint8_t>& blockScratch, std::vector<std::uint8_t>& image,
                                   std::span<const std::uint8_t>* blockUsed = nullptr);

} // namespace sbf
