#pragma once
// Archives and WAV files for the tool's tests, in the terms these tests use;
// the bytes come from the shared builders, not from the model, so that the
// tests check the model too.
#include "byte_builders.h"
#include "temp_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

using sbftest::Bytes;
using sbftest::fileExists;
using sbftest::listFolder;
using sbftest::readFile;
using sbftest::TempDir;
using sbftest::writeFile;

inline constexpr std::uint32_t kData = 0x61746164; // "data"
inline constexpr std::uint32_t kJunk = 0x4B4E554A; // "JUNK"
inline constexpr std::uint32_t kCue = 0x20657563;  // "cue "
inline constexpr std::uint32_t kNoCode = 0x7A7A7A7A; // "zzzz", none of the three

// Audio bytes that differ from sample to sample and never hold a header marker.
inline Bytes audio(std::size_t length, std::uint8_t seed)
{
    return sbftest::noise(length, seed);
}

struct WavFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t fmtLength = 16;
};

// A RIFF WAVE file: "fmt " chunk then "data" chunk, nothing after, not even
// the pad byte after odd audio.
Bytes canonicalWav(const Bytes& samples, const WavFormat& format = {});

struct BlockFormat {
    std::uint32_t chunkCode = kData;
    std::uint32_t sampleRate = 22050;
    std::uint32_t byteRate = 44100;
};

// A sample block as an import of canonicalWav(samples) builds it: mono 16-bit
// header, the audio, zero fill.
Bytes block(const Bytes& samples, const BlockFormat& format = {});
// A header alone, with any size field (for damaged archives).
Bytes header(std::uint32_t size, const BlockFormat& format = {});

// What export writes for a block.
using sbftest::exportImage;

using sbftest::concat;

} // namespace tooltest
