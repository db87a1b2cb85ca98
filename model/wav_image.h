#pragma once
// The RIFF WAVE image of a sample, shared by export and playback so that both
// hand out the same bytes.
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

// Builds the image of the block (whose header's size field says how much data
// follows) into image, which must be zero-filled and at least
// wavImageLength(size) bytes. Writes bytes 0 to 43 + size; the eight bytes
// after the data are left as the caller's zeros. Returns the image length, or
// 0 when the buffer is too small.
std::uint32_t buildWavImage(std::span<const std::uint8_t> block, std::span<std::uint8_t> image);

} // namespace sbf
