/*
 * Builds tone archives and a scratch environment for the workspace tests. toneAudio makes 16-bit
 * sine samples, toneBlock wraps them with header fields, and archiveOf joins blocks. writeArchive
 * writes an archive with its folders, SampleFolder lays out three archives with shared tones, and
 * ScratchCache points XDG_CACHE_HOME at a scratch folder for as long as it lives.
 */
#include "folder_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace wstest {

// Sample i is round(amplitude * 32767 * sin(2πi / period)), so amplitude 0 gives all zeros and the
// period sets the pitch.
Bytes toneAudio(const ToneSpec& tone)
{
    Bytes audio;
    audio.reserve(tone.frames * 2);
    for (std::uint32_t i = 0; i < tone.frames; ++i) {
        auto value = static_cast<std::int32_t>(std::lround(tone.amplitude * 32767.0 *
                                                           std::sin(2.0 * M_PI * i / tone.period)));
        if (value == 1) // two in a row would read as a header marker
            value = 2;
        sbftest::putU16(audio, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return audio;
}

namespace {

// The tag becomes the header's chunk code, so the "JUNK" and "cue " tones get blocks that differ
// from "data" ones.
sbftest::HeaderFields fieldsOf(const ToneSpec& tone)
{
    sbftest::HeaderFields fields;
    fields.sampleRate = tone.rate;
    fields.byteRate = tone.rate * 2;
    fields.chunkCode = tone.tag;
    return fields;
}

} // namespace

Bytes toneBlock(const ToneSpec& tone)
{
    return sbftest::blockWith(fieldsOf(tone), toneAudio(tone));
}

Bytes archiveOf(const std::vector<ToneSpec>& tones)
{
    std::vector<Bytes> blocks;
    for (const ToneSpec& tone : tones)
        blocks.push_back(toneBlock(tone));
    return sbftest::concat(blocks);
}

Bytes toneImage(const ToneSpec& tone)
{
    return sbftest::exportImage(toneBlock(tone));
}

void writeArchive(const std::string& path, const std::vector<ToneSpec>& tones)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sbftest::writeFile(path, archiveOf(tones));
}

SampleFolder::SampleFolder() : folder(dir / "game")
{
    // shared is in all three archives and quiet in two, so the folder holds known duplicates.
    const ToneSpec shared{4410, 22050, 0.25, 40, "data"};
    const ToneSpec quiet{2205, 11025, 0.01, 30, "data"};
    archives = {
        {"voices.sbf", {shared, {6615, 22050, 0.9, 25, "data"}, {1000, 44100, 0.0, 10, "JUNK"}, quiet}},
        {"effects/steps.sbf", {{8820, 22050, 0.5, 64, "data"}, shared, {3528, 44100, 0.7, 12, "cue "}}},
        {"music.SBF", {{22050, 22050, 0.3, 100, "data"}, quiet, shared}},
    };
    // "effects/steps.sbf" needs a subfolder, which writeArchive creates. "music.SBF" has an
    // upper-case extension.
    for (const auto& [path, tones] : archives)
        writeArchive(folder + '/' + path, tones);
}

// path_ is built from dir_, so dir_ must stay declared before it. The previous value is kept so
// the destructor can put it back.
ScratchCache::ScratchCache() : path_(dir_ / "cache")
{
    if (const char* old = std::getenv("XDG_CACHE_HOME")) {
        saved_ = old;
        hadOne_ = true;
    }
    ::setenv("XDG_CACHE_HOME", path_.c_str(), 1);
}

// Restores the earlier cache setting, or removes it if there was none, so later tests see the
// original environment.
ScratchCache::~ScratchCache()
{
    if (hadOne_)
        ::setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

} // namespace wstest
