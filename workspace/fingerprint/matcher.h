#pragma once
// Naming the sample a clip comes from: votes of the clip's landmarks on
// (sample, time offset), then the leaders re-checked against the sample's
// own sound, which alone decides between a match and none.
#include "frequency_frames.h"
#include "landmarks.h"
#include "posting_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace sbf::fingerprint {

struct ClipMatch {
    std::uint32_t sample = 0;  // the table's sample record
    std::int32_t offsetFrames = 0; // where in the sample the clip starts; negative: before it
    std::uint32_t votes = 0;
    double agreement = 0.0;    // share of the sample's peaks the clip holds, over chance
    double score = 0.0;
};

struct MatchSettings {
    std::size_t rechecked = 20;
    std::uint32_t minVotes = 4;
    double minAgreement = 0.2;
    // votes x agreement: a sample with few votes needs a clear re-check, and
    // a faint re-check many votes. On game sounds the right sample scored
    // over 5 for nine clips in ten under music at -5 dB; clips of sounds not
    // there rarely passed 2.
    double minScore = 4.0;
};

// A sample's sound at the print rate, for the re-check; nullopt when it is
// no longer there as the table recorded it.
using SampleSound = std::function<std::optional<std::vector<float>>(std::uint32_t sample)>;

// Matches best first; empty when nothing passes the re-check.
std::vector<ClipMatch> matchClip(const PostingTable& table, std::span<const float> clip, const SampleSound& sound,
                                 std::size_t top, const MatchSettings& settings = {});

// Where a clip has spectral peaks (query density), each widened by a frame
// and a bin: what the re-check holds the sample's peaks against.
struct PeakGrid {
    explicit PeakGrid(const Spectrogram& spectrum);
    std::size_t frames = 0;
    std::vector<std::uint8_t> near; // frames x kBins, 1 near a peak
};

// The share of the sample's peaks (query density) that meet a clip peak
// where the clip overlaps the sample at offsetFrames, moved by the shifts
// for a chance level. Nullopt when too few overlap to judge.
std::optional<double> spectralAgreement(const std::vector<Peak>& samplePeaks, const PeakGrid& clip,
                                        std::int32_t offsetFrames, int shiftFrames = 0, int shiftBins = 0);
// That share at the offset, less its mean with the peaks moved 23 frames
// and 9 bins every way: what the clip holds of the sample beyond chance.
std::optional<double> agreementOverChance(const std::vector<Peak>& samplePeaks, const PeakGrid& clip,
                                          std::int32_t offsetFrames);

} // namespace sbf::fingerprint
