#pragma once
// Short-time power spectra of 11,025 Hz mono audio, in decibels: the plane
// the landmarks are picked from and the no-match check compares in.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sbf::fingerprint {

inline constexpr std::uint32_t kPrintRate = 11025;
inline constexpr std::size_t kWindow = 512;
inline constexpr std::size_t kHop = 128;
// Bins 0..255; the Nyquist bin carries nothing a game sound is known by.
inline constexpr std::size_t kBins = kWindow / 2;

struct Spectrogram {
    std::size_t frames = 0;
    std::vector<float> db; // frames x kBins, frame-major

    float at(std::size_t frame, std::size_t bin) const { return db[frame * kBins + bin]; }
};

// Frames start every kHop samples; the last ones see zeros past the end, so
// a click shorter than one window still has a frame.
Spectrogram spectrogram(std::span<const float> audio);

double frameSeconds();

} // namespace sbf::fingerprint
