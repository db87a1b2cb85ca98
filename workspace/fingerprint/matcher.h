#pragma once
// Naming the sample a clip comes from: votes of the clip's landmarks on
// (sample, time offset), then the leaders re-checked against the sample's
// own sound, which alone decides between a match and none.
#include "posting_table.h"
#include "spectrogram.h"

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
    double agreement = 0.0;    // share of the sample's peaks the clip holds, 0..1
    double score = 0.0;
};

struct MatchSettings {
    std::size_t rechecked = 20;
    std::uint32_t minVotes = 4;
    double minAgreement = 0.4;
};

// A sample's sound at the print rate, for the re-check; nullopt when it is
// no longer there as the table recorded it.
using SampleSound = std::function<std::optional<std::vector<float>>(std::uint32_t sample)>;

// Matches best first; empty when nothing passes the re-check.
std::vector<ClipMatch> matchClip(const PostingTable& table, std::span<const float> clip, const SampleSound& sound,
                                 std::size_t top, const MatchSettings& settings = {});

// What the re-check measures: the share of the sample's peaks, where the
// clip overlaps it at offsetFrames, that stand out of the clip's spectrum
// at the same place. Nullopt when too few of them overlap to judge.
std::optional<double> spectralAgreement(const Spectrogram& sample, const Spectrogram& clip, std::int32_t offsetFrames);

} // namespace sbf::fingerprint
