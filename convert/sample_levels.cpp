/*
 * Measures a sample's peak and integrated loudness from its decoded 16-bit frames: sampleLevels
 * gets the frames through entryFrames and hands them to peakDbfs and integratedLoudness, each only
 * when asked.
 */
#include "sample_levels.h"

#include "loudness.h"
#include "sample_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace sbf::convert {

std::optional<double> peakDbfs(std::span<const std::int16_t> frames)
{
    if (frames.empty())
        return std::nullopt;
    int highest = 0;
    for (const std::int16_t v : frames)
        highest = std::max(highest, std::abs(static_cast<int>(v)));
    if (highest == 0)
        return -std::numeric_limits<double>::infinity();
    // Full scale is 32768, so -32768 gives 0 dB and 16384 gives 20·log10(0.5), about -6.02 dB.
    return 20.0 * std::log10(highest / 32768.0);
}

SampleLevels sampleLevels(const SampleEntry& entry, bool peak, bool loudness)
{
    SampleLevels levels;
    if (!peak && !loudness)
        return levels;
    try {
        const auto frames = entryFrames(entry);
        if (!frames)
            return levels;
        if (peak)
            levels.peak = peakDbfs(*frames);
        if (loudness && entry.sampleRate != 0)
            levels.loudness = integratedLoudness(std::span<const std::int16_t>(*frames), entry.sampleRate);
    } catch (const std::bad_alloc&) {
        // A bad_alloc while decoding or measuring drops both levels, even a peak already found.
        return {};
    }
    return levels;
}

} // namespace sbf::convert
