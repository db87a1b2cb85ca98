#pragma once
// A sample cut down to part of its audio: Crop keeps a range of frames, Cut
// takes it out. The block is built again in the sample's own format.
#include "sbf_archive.h"

#include <cstdint>

namespace sbf {

struct FrameRange {
    std::uint64_t first = 0; // the first frame in the range
    std::uint64_t end = 0;   // one past the last
};

enum class TrimKeep {
    Range, // Crop: the frames in the range
    Rest,  // Cut: the frames before and after it
};

// The frames of entry's audio: size / block align; 0 without a block align.
std::uint64_t sampleFrames(const SampleEntry& entry);

// A new entry holding only the kept frames. Its header is entry's with the new
// size; the chunk length and chunk word follow the audio where they did (as in
// every header an import makes: the data length and the first four audio
// bytes) and are kept as they were otherwise; the fill is zeros. An entry
// without a block for an empty range, one reaching past the sample's frames,
// one that keeps nothing, a header without a block align, a block that cannot
// be read, or no memory.
SampleEntry trimmedEntry(const SampleEntry& entry, FrameRange range, TrimKeep keep);

} // namespace sbf
