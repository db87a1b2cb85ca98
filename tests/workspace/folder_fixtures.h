#pragma once
// Folders of small archives built in code for the workspace tests: tones of
// chosen lengths, rates, levels and tags, some of them shared between
// archives so that duplicates exist.
#include "byte_builders.h"
#include "temp_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wstest {

using sbftest::Bytes;
using sbftest::TempDir;

struct ToneSpec {
    std::uint32_t frames = 2205;
    std::uint32_t rate = 22050;
    double amplitude = 0.5; // of full scale; 0 is silence
    std::uint32_t period = 50; // frames per cycle; tells tones apart
    std::string tag = "data";  // the header's chunk code
};

// 16-bit mono audio; never holds the header marker.
Bytes toneAudio(const ToneSpec& tone);
Bytes toneBlock(const ToneSpec& tone);
Bytes archiveOf(const std::vector<ToneSpec>& tones);

// The WAV image export writes for a tone's block.
Bytes toneImage(const ToneSpec& tone);

// Writes archive bytes to path, making the folders on the way.
void writeArchive(const std::string& path, const std::vector<ToneSpec>& tones);

// A folder of three archives (one in a subfolder) with two tones shared.
struct SampleFolder {
    TempDir dir;
    std::string folder; // dir / "game"
    std::vector<std::pair<std::string, std::vector<ToneSpec>>> archives;
    SampleFolder();
};

// The environment's cache folder pointed at a scratch folder for a test.
class ScratchCache {
public:
    ScratchCache();
    ~ScratchCache();
    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    std::string saved_;
    bool hadOne_ = false;
};

} // namespace wstest
