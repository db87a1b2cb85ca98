#include "matcher.h"

#include "byte_order.h"
#include "landmarks.h"

#include <algorithm>
#include <unordered_map>

namespace sbf::fingerprint {
namespace {

// A sample's peak is found in the clip when the clip, within a frame and a
// bin of it, stands this far over the mean of its 9 x 17 neighbourhood: a
// random place in music or noise rarely does.
constexpr float kStandOutDb = 6.0f;
constexpr std::size_t kFewestOverlapping = 4;

std::uint64_t voteKey(std::uint32_t sample, std::int32_t offset)
{
    return (std::uint64_t{sample} << 32) | static_cast<std::uint32_t>(offset);
}

} // namespace

std::optional<double> spectralAgreement(const Spectrogram& sample, const Spectrogram& clip, std::int32_t offsetFrames)
{
    const std::vector<Peak> peaks = findPeaks(sample, kQueryDensity);
    std::size_t overlapping = 0;
    std::size_t found = 0;
    const auto clipFrames = static_cast<std::int64_t>(clip.frames);
    for (const Peak& p : peaks) {
        const std::int64_t c = static_cast<std::int64_t>(p.frame) - offsetFrames;
        if (c < 0 || c >= clipFrames)
            continue;
        ++overlapping;
        float best = -1e9f;
        for (std::int64_t f = std::max<std::int64_t>(0, c - 1); f <= std::min(clipFrames - 1, c + 1); ++f)
            for (int b = std::max(0, p.bin - 1); b <= std::min(static_cast<int>(kBins) - 1, p.bin + 1); ++b)
                best = std::max(best, clip.at(static_cast<std::size_t>(f), static_cast<std::size_t>(b)));
        double sum = 0.0;
        std::size_t cells = 0;
        for (std::int64_t f = std::max<std::int64_t>(0, c - 4); f <= std::min(clipFrames - 1, c + 4); ++f)
            for (int b = std::max(0, p.bin - 8); b <= std::min(static_cast<int>(kBins) - 1, p.bin + 8); ++b) {
                sum += clip.at(static_cast<std::size_t>(f), static_cast<std::size_t>(b));
                ++cells;
            }
        if (best >= static_cast<float>(sum / static_cast<double>(cells)) + kStandOutDb)
            ++found;
    }
    if (overlapping < kFewestOverlapping)
        return std::nullopt;
    return static_cast<double>(found) / static_cast<double>(overlapping);
}

std::vector<ClipMatch> matchClip(const PostingTable& table, std::span<const float> clip, const SampleSound& sound,
                                 std::size_t top, const MatchSettings& settings)
{
    const Spectrogram clipSpectrum = spectrogram(clip);
    const std::vector<Landmark> query = landmarks(findPeaks(clipSpectrum, kQueryDensity));

    std::unordered_map<std::uint64_t, std::uint32_t> votes;
    votes.reserve(query.size() * 8);
    const std::uint32_t segments = table.segmentCount();
    for (const Landmark& l : query) {
        const std::span<const std::uint8_t> bucket = table.bucket(l.hash);
        for (std::size_t at = 0; at < bucket.size(); at += 4) {
            const std::uint32_t posting = readU32(bucket, at);
            const std::uint32_t segment = posting >> kSegmentFrameBits;
            if (segment >= segments)
                continue;
            const SegmentRecord s = table.segment(segment);
            const auto frame = static_cast<std::int64_t>(s.baseFrame + (posting & (kSegmentFrames - 1)));
            ++votes[voteKey(s.sample, static_cast<std::int32_t>(frame - l.frame))];
        }
    }

    // Each sample's best offset, counting the frames either side: a clip cut
    // between two hops lands its peaks on either.
    std::unordered_map<std::uint32_t, ClipMatch> best;
    for (const auto& [key, count] : votes) {
        const auto sample = static_cast<std::uint32_t>(key >> 32);
        const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
        std::uint32_t total = count;
        for (const std::int32_t near : {offset - 1, offset + 1})
            if (const auto it = votes.find(voteKey(sample, near)); it != votes.end())
                total += it->second;
        ClipMatch& m = best[sample];
        if (total > m.votes || (total == m.votes && offset < m.offsetFrames))
            m = ClipMatch{sample, offset, total, 0.0, 0.0};
    }
    std::vector<ClipMatch> leaders;
    for (const auto& [sample, m] : best)
        if (m.votes >= settings.minVotes)
            leaders.push_back(m);
    const auto byVotes = [](const ClipMatch& a, const ClipMatch& b) {
        return a.votes != b.votes ? a.votes > b.votes : a.sample < b.sample;
    };
    const std::size_t rechecked = std::min(settings.rechecked, leaders.size());
    std::partial_sort(leaders.begin(), leaders.begin() + static_cast<std::ptrdiff_t>(rechecked), leaders.end(),
                      byVotes);
    leaders.resize(rechecked);

    std::vector<ClipMatch> matches;
    for (ClipMatch& m : leaders) {
        const std::optional<std::vector<float>> audio = sound(m.sample);
        if (!audio)
            continue;
        const std::optional<double> agreement = spectralAgreement(spectrogram(*audio), clipSpectrum, m.offsetFrames);
        if (!agreement || *agreement < settings.minAgreement)
            continue;
        m.agreement = *agreement;
        m.score = static_cast<double>(m.votes) * m.agreement;
        matches.push_back(m);
    }
    std::sort(matches.begin(), matches.end(), [](const ClipMatch& a, const ClipMatch& b) {
        return a.score != b.score ? a.score > b.score : a.sample < b.sample;
    });
    if (matches.size() > top)
        matches.resize(top);
    return matches;
}

} // namespace sbf::fingerprint
