#include "quantize.h"

#include <algorithm>
#include <cmath>

namespace sbf::convert {
namespace {

constexpr double kScale = 32768.0;

bool onSixteenBitGrid(std::span<const float> in)
{
    return std::all_of(in.begin(), in.end(), [](float x) {
        const double v = static_cast<double>(x) * kScale;
        return v == std::floor(v) && v >= -32768.0 && v <= 32767.0;
    });
}

// xorshift64*: cheap, and plenty for dither.
struct DitherNoise {
    std::uint64_t state;
    double uniform()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double>((state * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
    }
    // Triangular between -1 and +1 LSB: the sum of two uniform values.
    double triangular() { return uniform() - uniform(); }
};

} // namespace

QuantizeReport quantize(std::span<const float> in, double gain, std::vector<std::int16_t>& out, std::uint64_t seed)
{
    QuantizeReport report;
    out.resize(in.size());
    if (gain == 1.0 && onSixteenBitGrid(in)) {
        std::transform(in.begin(), in.end(), out.begin(),
                       [](float x) { return static_cast<std::int16_t>(static_cast<double>(x) * kScale); });
        return report;
    }

    float highest = 0.0f;
    float lowest = 0.0f;
    for (const float x : in) {
        if (!std::isfinite(x))
            continue;
        highest = std::max(highest, x);
        lowest = std::min(lowest, x);
    }
    // Peaks that round into range are left alone; only a real overshoot
    // (from gain, a float source or the resampler's ringing) lowers the gain.
    double limit = gain;
    if (highest > 0.0f)
        limit = std::min(limit, 32767.0 / (static_cast<double>(highest) * kScale));
    if (lowest < 0.0f)
        limit = std::min(limit, -32768.0 / (static_cast<double>(lowest) * kScale));
    if (limit < gain) {
        report.clipGuarded = true;
        gain = limit;
    }
    report.gain = gain;
    report.dithered = true;

    DitherNoise noise{seed | 1u};
    const double factor = gain * kScale;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A damaged file can decode to NaN or infinity: heard as silence.
        const double x = std::isfinite(in[i]) ? static_cast<double>(in[i]) : 0.0;
        const double v = std::nearbyint(x * factor + noise.triangular());
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return report;
}

} // namespace sbf::convert
