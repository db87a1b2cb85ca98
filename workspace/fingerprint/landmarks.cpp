/*
 * Finds spectral peaks and pairs them into hashed landmarks. findPeaks marks cells equal to the
 * maximum of their 9 x 17 neighbourhood, drops those under a floor, and keeps the strongest in
 * each block of about half a second. landmarks pairs each peak with the peaks that follow it. Its
 * early break needs findPeaks' frame-then-bin order.
 */
#include "landmarks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sbf::fingerprint {
namespace {

constexpr std::size_t kFrameReach = 4; // 9 frames
constexpr std::size_t kBinReach = 8;   // 17 bins
constexpr std::size_t kFanOut = 8;
constexpr std::uint32_t kMaxFrameStep = 48;
constexpr int kMaxBinStep = 63;
constexpr std::size_t kBlockFrames = 43; // about half a second
// Below this a "peak" is rounding noise: -96 dB of full scale in the
// spectrogram's units (a full-scale sine reads about +42).
constexpr float kFloorDb = -54.0f;
// Peaks this far under the sound's loudest are its reverberant tail and
// noise; counting them would spend the density on what a mix hides.
constexpr float kRangeDb = 60.0f;

// Sliding maximum over [i - reach, i + reach] along one axis.
void runningMax(const float* in, float* out, std::size_t count, std::size_t stride, std::size_t reach)
{
    // The window is clipped at the edges: with i = 2 and reach 8 it spans 0..10.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t lo = i >= reach ? i - reach : 0;
        const std::size_t hi = std::min(count - 1, i + reach);
        float best = in[lo * stride];
        for (std::size_t k = lo + 1; k <= hi; ++k)
            best = std::max(best, in[k * stride]);
        out[i * stride] = best;
    }
}

} // namespace

std::vector<Peak> findPeaks(const Spectrogram& spectrum, double density)
{
    std::vector<Peak> peaks;
    const std::size_t frames = spectrum.frames;
    if (frames == 0)
        return peaks;
    // Taking the maximum across bins and then across frames gives the maximum over the whole 9 x
    // 17 rectangle.
    std::vector<float> acrossBins(spectrum.db.size());
    for (std::size_t f = 0; f < frames; ++f)
        runningMax(&spectrum.db[f * kBins], &acrossBins[f * kBins], kBins, 1, kBinReach);
    std::vector<float> neighbourhood(spectrum.db.size());
    for (std::size_t b = 0; b < kBins; ++b)
        runningMax(&acrossBins[b], &neighbourhood[b], frames, kBins, kFrameReach);

    const float loudest = *std::max_element(spectrum.db.begin(), spectrum.db.end());
    // If the loudest cell is +42, the floor is max(-54, -18) = -18. If the loudest is -20, it is
    // max(-54, -80) = -54.
    const float floor = std::max(kFloorDb, loudest - kRangeDb);
    std::vector<Peak> block;
    for (std::size_t first = 0; first < frames; first += kBlockFrames) {
        const std::size_t last = std::min(frames, first + kBlockFrames);
        block.clear();
        for (std::size_t f = first; f < last; ++f)
            for (std::size_t b = 1; b < kBins; ++b) {
                const float v = spectrum.db[f * kBins + b];
                // Exact equality works because the neighbourhood values are copied from db. Every
                // cell of an equal plateau passes.
                if (v > floor && v == neighbourhood[f * kBins + b])
                    block.push_back({static_cast<std::uint32_t>(f), static_cast<std::uint16_t>(b), v});
            }
        const double seconds = static_cast<double>(last - first) * frameSeconds();
        // A full block is 43 x 0.01161 s, about 0.4993 s. At 40 peaks a second this keeps
        // ceil(19.97) = 20; a short final block still keeps at least 2.
        const std::size_t keep = std::max<std::size_t>(2, static_cast<std::size_t>(std::ceil(density * seconds)));
        if (block.size() > keep) {
            // nth_element puts the loudest keep peaks first but in no set order, which is why the
            // block is sorted afterwards.
            std::nth_element(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(keep), block.end(),
                             [](const Peak& a, const Peak& b) { return a.db > b.db; });
            block.resize(keep);
        }
        std::sort(block.begin(), block.end(),
                  [](const Peak& a, const Peak& b) { return a.frame != b.frame ? a.frame < b.frame : a.bin < b.bin; });
        peaks.insert(peaks.end(), block.begin(), block.end());
    }
    return peaks;
}

std::vector<Landmark> landmarks(const std::vector<Peak>& peaks)
{
    std::vector<Landmark> result;
    result.reserve(peaks.size() * kFanOut);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const Peak& anchor = peaks[i];
        std::size_t paired = 0;
        for (std::size_t j = i + 1; j < peaks.size() && paired < kFanOut; ++j) {
            const Peak& target = peaks[j];
            // Peaks are sorted by frame, so dt is never negative, and the first target too far
            // away ends the scan.
            const std::uint32_t dt = target.frame - anchor.frame;
            if (dt > kMaxFrameStep)
                break;
            const int df = static_cast<int>(target.bin) - static_cast<int>(anchor.bin);
            // continue, not break: later peaks within the frame step may still be close enough in
            // bin.
            if (std::abs(df) > kMaxBinStep)
                continue;
            // With anchor bin 10, target bin 15 and dt 3: (10 << 13) | (68 << 6) | 3 = 81920 +
            // 4352 + 3 = 86275. Bin 255 still fits under 2^21.
            const std::uint32_t hash = (static_cast<std::uint32_t>(anchor.bin) << 13) |
                                       (static_cast<std::uint32_t>(df + kMaxBinStep) << 6) | dt;
            result.push_back({hash, anchor.frame});
            ++paired;
        }
    }
    return result;
}

} // namespace sbf::fingerprint
