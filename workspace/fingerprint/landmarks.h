#pragma once
// Spectral peaks and the hashed pairs of them (landmarks) that survive gain,
// resampling, lossy coding and other sound laid over them.
#include "frequency_frames.h"

#include <cstdint>
#include <vector>

namespace sbf::fingerprint {

struct Peak {
    std::uint32_t frame = 0;
    std::uint16_t bin = 0;
    float db = 0.0f;
};

// Peaks a second: the index keeps fewer than a query looks for, so that a
// clip under other sound still holds most of the indexed ones.
inline constexpr double kIndexDensity = 40.0;
inline constexpr double kQueryDensity = 80.0;

// Local maxima over 9 frames x 17 bins, the strongest kept at density per
// second of each half second; ordered by frame, then bin.
std::vector<Peak> findPeaks(const Spectrogram& spectrum, double density);

// (f1, df, dt) in 21 bits: 8 of the anchor's bin, 7 of the bin step
// (-63..63), 6 of the frame step (0..48).
inline constexpr unsigned kHashBits = 21;
inline constexpr std::uint32_t kHashCount = 1u << kHashBits;

struct Landmark {
    std::uint32_t hash = 0;
    std::uint32_t frame = 0; // the anchor's
};

// Each peak paired with the next 8 within 48 frames and 63 bins (the same
// frame too, for clicks); ordered by anchor frame.
std::vector<Landmark> landmarks(const std::vector<Peak>& peaks);

} // namespace sbf::fingerprint
