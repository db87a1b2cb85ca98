#pragma once
// Finds the format and the audio of an in-memory RIFF WAVE image without
// copying: playback plays the audio straight out of the image.
#include <cstdint>
#include <span>

namespace sbf::audio {

struct WAVData {
    // Body of the "fmt " chunk: at least PcmFormat::kSize bytes, format tag PCM.
    const std::uint8_t* wfx = nullptr;
    const std::uint8_t* startAudio = nullptr;
    std::uint32_t audioBytes = 0;
    // Loop points and seek tables are not read; nothing here plays them.
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    const std::uint32_t* seek = nullptr;
    std::uint32_t seekCount = 0;
};

inline constexpr int kWavOk = 0;
inline constexpr int kWavMalformed = -1;    // not RIFF WAVE, or a chunk too short for what it holds
inline constexpr int kWavTruncated = -2;    // a length that runs past the end of the image
inline constexpr int kWavMissingChunk = -3; // no "fmt " or no "data" chunk
inline constexpr int kWavNotPcm = -4;       // a format tag other than integer PCM

// 0 and result filled, with both pointers into wavData, when the image holds
// a RIFF WAVE chunk starting at byte 0 with a PCM "fmt " chunk and a non-empty
// "data" chunk inside it; a negative value, and result untouched, otherwise.
int LoadWAVAudioInMemoryEx(std::span<const std::uint8_t> wavData, WAVData& result);

} // namespace sbf::audio
