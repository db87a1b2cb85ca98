#pragma once
// The 16-byte PCM format block of a RIFF "fmt " chunk (WAVEFORMAT plus
// bitsPerSample): bytes 0..15 of every sample header, and what source voices
// take.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sbf {

inline constexpr std::uint16_t kFormatTagPcm = 1;

struct PcmFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    static constexpr std::size_t kSize = 16;
    static PcmFormat parse(std::span<const std::uint8_t, kSize> bytes);
    void writeTo(std::span<std::uint8_t, kSize> bytes) const;
};

} // namespace sbf
