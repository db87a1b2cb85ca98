#pragma once
// Archives and WAV files for the tool's tests, built byte by byte here rather
// than through the model, so that the tests check the model too.
#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kData = 0x61746164; // "data"
inline constexpr std::uint32_t kJunk = 0x4B4E554A; // "JUNK"
inline constexpr std::uint32_t kCue = 0x20657563;  // "cue "
inline constexpr std::uint32_t kNoCode = 0x7A7A7A7A; // "zzzz", none of the three

// Audio bytes that differ from sample to sample and never hold a header marker.
Bytes audio(std::size_t length, std::uint8_t seed);

struct WavFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t fmtLength = 16;
};

// A RIFF WAVE file: "fmt " chunk then "data" chunk, nothing after.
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

// What export writes for a block: RIFF header, format, data chunk, audio,
// eight zero bytes; a chunk code other than "data" is mended.
Bytes exportImage(const Bytes& block);

Bytes concat(const std::vector<Bytes>& parts);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);
// Names in a folder, sorted; hidden ones included.
std::vector<std::string> listFolder(const std::string& path);

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tooltest
