#pragma once
// What a decodable file holds, in the words the user sees:
// "48000 Hz stereo 24-bit FLAC".
#include <cstdint>
#include <string>

namespace sbf::convert {

struct SourceFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::int64_t frames = 0;   // as the file claims; lossy streams may be estimates
    int sndfileFormat = 0;     // libsndfile's SF_FORMAT_* word
    std::string container;     // "WAV", "FLAC", "Ogg Vorbis", "MP3" ...
    std::string encoding;      // "24-bit", "32-bit float", "A-law" ...; empty for lossy codecs
    bool lossy = false;
};

// Fills the words of a SourceFormat from libsndfile's format word.
void nameFormat(SourceFormat& format);

// What a 16-bit mono PCM WAV file holds, from its header alone.
SourceFormat pcm16MonoWav(std::uint32_t sampleRate, std::int64_t frames);

// "48000 Hz stereo 24-bit FLAC".
std::string describe(const SourceFormat& format);
// "22050 Hz mono 16-bit": what every conversion gives.
std::string describeTarget(std::uint32_t sampleRate);

} // namespace sbf::convert
