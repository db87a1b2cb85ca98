#pragma once
// What list --hash --loudness and the workspace index measure of a sample,
// from its WAV image (what export writes): one home, so both give the same
// digest and loudness. Blocks are read one at a time from the archive's file.
#include "sample_image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf {
class ByteSource;
struct SampleEntry;
}

namespace sbf::convert {

struct MeasureWants {
    bool sha256 = false;
    bool loudness = false;
    bool peak = false;
    bool frames = false; // the decoded audio, for more work by the caller
};

// Reused from sample to sample by one thread.
struct MeasureScratch {
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> image;
    std::vector<std::int16_t> frames;
};

struct SampleMeasure {
    SampleImageResult result = SampleImageResult::Unreadable;
    std::string sha256;             // empty unless asked for and built
    std::optional<double> loudness; // LUFS; empty for silence or no rate
    std::optional<double> peak;     // dBFS; minus infinity for silence
    // 16-bit values as the image holds them, channels interleaved; empty for
    // widths other than 8 and 16 bits. Views scratch.frames.
    std::span<const std::int16_t> frames;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
};

// A block cut off by its file's end is measured from the audio the file
// holds (the rest is silence), its digest still that of the whole image; its
// memory is that of the bytes that exist. May throw std::bad_alloc.
SampleMeasure measureSample(const SampleEntry& entry, ByteSource* file, MeasureWants wants, MeasureScratch& scratch);

} // namespace sbf::convert
