#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace sbf::convert {
namespace {

std::optional<double> measure(std::span<const float> mono, std::uint32_t sampleRate)
{
    if (mono.empty() || sampleRate == 0)
        return std::nullopt;
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(1, sampleRate, EBUR128_MODE_I), [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state)
        return std::nullopt;
    // libebur128 counts its 400 ms block as four of its 100 ms steps, each
    // rounded to the nearest frame (1103 at 11025 Hz): a loop one frame
    // short of that has no block.
    const std::size_t block = std::max((static_cast<std::size_t>(sampleRate) * 4 + 9) / 10,
                                       (static_cast<std::size_t>(sampleRate) + 5) / 10 * 4);
    if (mono.size() >= block) {
        if (ebur128_add_frames_float(state.get(), mono.data(), mono.size()) != EBUR128_SUCCESS)
            return std::nullopt;
    } else {
        // Looped to 400 ms: short sounds otherwise have no gating block at all.
        std::vector<float> looped(block);
        for (std::size_t i = 0; i < block; ++i)
            looped[i] = mono[i % mono.size()];
        if (ebur128_add_frames_float(state.get(), looped.data(), looped.size()) != EBUR128_SUCCESS)
            return std::nullopt;
    }
    double lufs = 0.0;
    if (ebur128_loudness_global(state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}

} // namespace

std::optional<double> integratedLoudness(std::span<const float> mono, std::uint32_t sampleRate)
{
    return measure(mono, sampleRate);
}

std::optional<double> integratedLoudness(std::span<const std::int16_t> mono, std::uint32_t sampleRate)
{
    std::vector<float> samples(mono.size());
    std::transform(mono.begin(), mono.end(), samples.begin(),
                   [](std::int16_t v) { return static_cast<float>(v) / 32768.0f; });
    return measure(samples, sampleRate);
}

} // namespace sbf::convert
