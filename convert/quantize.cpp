#include "quantize.h"

#include <algorithm>
#include <cmath>

namespace sbf::convert {
namespace {

constexpr double kScale = 32768.0;

bool onSixteenBitGrid(float x)
{
    const double v = static_cast<double>(x) * kScale;
    return v == std::floor(v) && v >= -32768.0 && v <= 32767.0;
}

// xorshift64*: cheap, and plenty for dither.
double uniform(std::uint64_t& state)
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<double>((state * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

// Triangular between -1 and +1 LSB: the sum of two uniform values.
double triangular(std::uint64_t& state)
{
    const double a = uniform(state);
    return a - uniform(state);
}

} // namespace

void QuantizeScan::add(std::span<const float> in)
{
    for (const float x : in) {
        onGrid_ = onGrid_ && onSixteenBitGrid(x);
        if (!std::isfinite(x))
            continue;
        highest_ = std::max(highest_, x);
        lowest_ = std::min(lowest_, x);
    }
}

QuantizeReport QuantizeScan::plan(double gain) const
{
    QuantizeReport report;
    if (gain == 1.0 && onGrid_)
        return report;
    // Peaks that round into range are left alone; only a real overshoot
    // (from gain, a float source or the resampler's ringing) lowers the gain.
    double limit = gain;
    if (highest_ > 0.0f)
        limit = std::min(limit, 32767.0 / (static_cast<double>(highest_) * kScale));
    if (lowest_ < 0.0f)
        limit = std::min(limit, -32768.0 / (static_cast<double>(lowest_) * kScale));
    if (limit < gain) {
        report.clipGuarded = true;
        gain = limit;
    }
    report.gain = gain;
    report.dithered = true;
    return report;
}

Quantizer::Quantizer(const QuantizeReport& plan, std::uint64_t seed) : plan_(plan), noise_(seed | 1u) {}

void Quantizer::run(std::span<const float> in, std::span<std::int16_t> out)
{
    if (!plan_.dithered) {
        std::transform(in.begin(), in.end(), out.begin(),
                       [](float x) { return static_cast<std::int16_t>(static_cast<double>(x) * kScale); });
        return;
    }
    const double factor = plan_.gain * kScale;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A damaged file can decode to NaN or infinity: heard as silence.
        const double x = std::isfinite(in[i]) ? static_cast<double>(in[i]) : 0.0;
        const double v = std::nearbyint(x * factor + triangular(noise_));
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

QuantizeReport quantize(std::span<const float> in, double gain, std::vector<std::int16_t>& out, std::uint64_t seed)
{
    QuantizeScan scan;
    scan.add(in);
    const QuantizeReport report = scan.plan(gain);
    out.resize(in.size());
    Quantizer(report, seed).run(in, out);
    return report;
}

} // namespace sbf::convert
