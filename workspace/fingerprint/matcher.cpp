/*
 * Matches a clip against the posting table in two stages. Each query landmark reads its hash's
 * bucket and votes for a (sample, offset) pair, where the offset is the sample frame minus the
 * clip frame. The best offset of each leading sample is then re-checked: the sample's audio comes
 * back through the callback, and its peaks are compared with a PeakGrid of the clip. The score is
 * votes times agreement beyond chance.
 */
#include "matcher.h"

#include "byte_order.h"
#include "landmarks.h"

#include <algorithm>
#include <unordered_map>

namespace sbf::fingerprint {
namespace {

constexpr std::size_t kFewestOverlapping = 4;

std::uint64_t voteKey(std::uint32_t sample, std::int32_t offset)
{
    // The offset keeps its two's-complement bits in the low word, and matchClip reverses the cast:
    // -3 becomes 0xFFFFFFFD and then -3 again.
    return (std::uint64_t{sample} << 32) | static_cast<std::uint32_t>(offset);
}

} // namespace

PeakGrid::PeakGrid(const Spectrogram& spectrum) : frames(spectrum.frames), near(spectrum.frames * kBins, 0)
{
    // Each peak marks its cell and the eight round it: a clip cut between
    // two hops, or resampled, moves peaks by a frame or a bin.
    const int bins = static_cast<int>(kBins);
    for (const Peak& p : findPeaks(spectrum, kQueryDensity))
        for (std::int64_t f = static_cast<std::int64_t>(p.frame) - 1; f <= static_cast<std::int64_t>(p.frame) + 1; ++f)
            for (int b = p.bin - 1; b <= p.bin + 1; ++b)
                if (f >= 0 && f < static_cast<std::int64_t>(frames) && b >= 0 && b < bins)
                    near[static_cast<std::size_t>(f) * kBins + static_cast<std::size_t>(b)] = 1;
}

std::optional<double> spectralAgreement(const std::vector<Peak>& samplePeaks, const PeakGrid& clip,
                                        std::int32_t offsetFrames, int shiftFrames, int shiftBins)
{
    std::size_t overlapping = 0;
    std::size_t found = 0;
    const auto clipFrames = static_cast<std::int64_t>(clip.frames);
    const int bins = static_cast<int>(kBins);
    for (const Peak& p : samplePeaks) {
        // Sample frame = clip frame + offset: with offset 100, a sample peak at frame 130 lands on
        // clip frame 30.
        const std::int64_t c = static_cast<std::int64_t>(p.frame) - offsetFrames + shiftFrames;
        const int bin = p.bin + shiftBins;
        if (c < 0 || c >= clipFrames || bin < 0 || bin >= bins)
            continue;
        ++overlapping;
        // near holds only 0 or 1, so the sum counts hits.
        found += clip.near[static_cast<std::size_t>(c) * kBins + static_cast<std::size_t>(bin)];
    }
    if (overlapping < kFewestOverlapping)
        return std::nullopt;
    return static_cast<double>(found) / static_cast<double>(overlapping);
}

std::optional<double> agreementOverChance(const std::vector<Peak>& samplePeaks, const PeakGrid& clip,
                                          std::int32_t offsetFrames)
{
    const std::optional<double> aligned = spectralAgreement(samplePeaks, clip, offsetFrames, 0, 0);
    if (!aligned)
        return std::nullopt;
    // What the same peaks meet in this clip by chance, moved off in time and
    // pitch: a dense clip (noise, music) has peaks nearly everywhere.
    double chance = 0.0;
    int counted = 0;
    // A shift that leaves too few peaks overlapping is left out of the mean. If every shift is
    // left out, chance counts as 0.
    for (const auto& [dt, db] : {std::pair{23, 9}, {-23, -9}, {23, -9}, {-23, 9}})
        if (const auto shifted = spectralAgreement(samplePeaks, clip, offsetFrames, dt, db)) {
            chance += *shifted;
            ++counted;
        }
    // This can be negative when the aligned peaks meet the clip less often than the shifted ones.
    return *aligned - (counted ? chance / counted : 0.0);
}

std::vector<ClipMatch> matchClip(const PostingTable& table, std::span<const float> clip, const SampleSound& sound,
                                 std::size_t top, const MatchSettings& settings)
{
    const Spectrogram clipSpectrum = spectrogram(clip);
    const std::vector<Landmark> query = landmarks(findPeaks(clipSpectrum, kQueryDensity));
    const PeakGrid clipPeaks(clipSpectrum);

    std::unordered_map<std::uint64_t, std::uint32_t> votes;
    votes.reserve(query.size() * 8);
    const std::uint32_t segments = table.segmentCount();
    for (const Landmark& l : query) {
        const std::span<const std::uint8_t> bucket = table.bucket(l.hash);
        // Each posting is 4 bytes. A segment number past the table's count is skipped.
        for (std::size_t at = 0; at < bucket.size(); at += 4) {
            const std::uint32_t posting = readU32(bucket, at);
            const std::uint32_t segment = posting >> kSegmentFrameBits;
            if (segment >= segments)
                continue;
            const SegmentRecord s = table.segment(segment);
            // The low kSegmentFrameBits bits are the frame within the segment, added to the
            // segment's base frame.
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
        // Votes at offsets one frame either side are added to this offset's total.
        std::uint32_t total = count;
        for (const std::int32_t near : {offset - 1, offset + 1})
            if (const auto it = votes.find(voteKey(sample, near)); it != votes.end())
                total += it->second;
        ClipMatch& m = best[sample];
        // On a tie the smaller offset wins, so the result does not depend on the hash map's order.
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
    // Only the first rechecked leaders are sorted into place. Ties go to the lower sample number,
    // so the same leaders are picked on every run.
    std::partial_sort(leaders.begin(), leaders.begin() + static_cast<std::ptrdiff_t>(rechecked), leaders.end(),
                      byVotes);
    leaders.resize(rechecked);

    std::vector<ClipMatch> matches;
    for (ClipMatch& m : leaders) {
        const std::optional<std::vector<float>> audio = sound(m.sample);
        if (!audio)
            continue;
        const std::optional<double> agreement =
            agreementOverChance(findPeaks(spectrogram(*audio), kQueryDensity), clipPeaks, m.offsetFrames);
        if (!agreement || *agreement < settings.minAgreement)
            continue;
        m.agreement = *agreement;
        // For example, 12 votes x 0.4 = 4.8, which passes the default minScore of 4.0.
        m.score = static_cast<double>(m.votes) * m.agreement;
        if (m.score >= settings.minScore)
            matches.push_back(m);
    }
    std::sort(matches.begin(), matches.end(), [](const ClipMatch& a, const ClipMatch& b) {
        return a.score != b.score ? a.score > b.score : a.sample < b.sample;
    });
    // top limits only what is returned; every leader has already been re-checked.
    if (matches.size() > top)
        matches.resize(top);
    return matches;
}

} // namespace sbf::fingerprint
