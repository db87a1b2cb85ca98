#pragma once
// The sound of a sample already in an archive, for matching a replacement
// to it.
#include "pcm_format.h"
#include "sbf_archive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sbf::convert {

// A sample's sound as stored: its format and its data bytes, without header
// or fill, alive while holder is: the archive's own bytes, or those read from
// its file for this one use.
struct SampleAudio {
    PcmFormat format;
    std::span<const std::uint8_t> data;
    std::shared_ptr<const void> holder;
};

// Nullopt for an index out of range, a block shorter than its header, or one
// its file no longer holds.
std::optional<SampleAudio> sampleAudio(const SbfArchive& archive, std::uint32_t index);
std::optional<SampleAudio> entryAudio(const SampleEntry& entry);

// The sample's frames as 16-bit values; nullopt for an index out of range or
// a width other than 8 or 16 bits.
std::optional<std::vector<std::int16_t>> sampleFrames(const SbfArchive& archive, std::uint32_t index);
std::optional<std::vector<std::int16_t>> entryFrames(const SampleEntry& entry);

std::optional<std::uint32_t> sampleRate(const SbfArchive& archive, std::uint32_t index);

// Integrated loudness in LUFS; nullopt when silent or unreadable.
std::optional<double> sampleLoudness(const SbfArchive& archive, std::uint32_t index);

// The same measure from the sample's export image (what unpack writes).
std::optional<double> imageLoudness(std::span<const std::uint8_t> wavImage);

// The image's audio as 16-bit values into frames, and its format; nullopt for
// an image too short for its headers or a width other than 8 or 16 bits.
// May throw std::bad_alloc.
std::optional<PcmFormat> imageFrames(std::span<const std::uint8_t> wavImage, std::vector<std::int16_t>& frames);

} // namespace sbf::convert
