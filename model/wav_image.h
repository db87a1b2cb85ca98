#pragma once
// The RIFF WAVE image of a sample, shared by export and playback so that both
// hand out the same bytes.
#include "byte_run.h"
#include "sample_header.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sbf {

// "RIFF", length, "WAVE", "fmt ", 16.
struct WavHeader {
    std::uint32_t riffCode = 0;
    std::uint32_t riffLength = 0;
    std::uint32_t waveCode = 0;
    std::uint32_t fmtCode = 0;
    std::uint32_t fmtLength = 0;

    static constexpr std::size_t kSize = 20;
    static WavHeader withCodes();
    void writeTo(std::span<std::uint8_t, kSize> bytes) const;
};

// Header, format, data chunk header, data and eight trailing zero bytes.
inline constexpr std::uint32_t kWavImageOverhead = 52;

// size + 52, or nullopt when that does not fit 32 bits.
std::optional<std::uint32_t> wavImageLength(std::uint32_t size);

// The image in three runs: its head (44 bytes, 48 when a mended chunk code
// overwrites the first data word), the data the block holds, then zeros for
// any data cut off with the file and the eight trailing bytes.
struct WavImageParts {
    std::array<std::uint8_t, 48> head{};
    std::size_t headLength = 44;
    // The data's place in the block, and the bytes themselves when the block
    // is held in memory.
    std::uint64_t dataStart = 0;
    std::uint64_t dataLength = 0;
    std::span<const std::uint8_t> data;
    std::uint64_t zeros = 0;

    // Refer to head: valid while this object stays where it is.
    std::array<ByteRun, 3> runs() const;
    // The same, the data copied from the file whose blockOffset the block starts at.
    std::array<ByteRun, 3> runsInFile(std::uint64_t blockOffset) const;
    std::uint32_t length() const;
};

// nullopt for a block shorter than its header or a size whose image does not
// fit 32 bits. The block may hold less data than its size claims.
std::optional<WavImageParts> wavImageParts(std::span<const std::uint8_t> block);
// From the header alone, for a block of which `available` bytes exist (in a
// file); data is left empty.
std::optional<WavImageParts> wavImageParts(std::span<const std::uint8_t, kSampleHeaderSize> header, std::uint64_t available);

// Builds the image of the block (whose header's size field says how much data
// follows) into image, which must be zero-filled and at least
// wavImageLength(size) bytes. Writes the head and the data the block holds;
// data missing from the block and the eight bytes after it are left as the
// caller's zeros. Returns the image length, or 0 when the buffer is too
// small.
std::uint32_t buildWavImage(std::span<const std::uint8_t> block, std::span<std::uint8_t> image);

} // namespace sbf
