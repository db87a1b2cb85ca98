#pragma once
// The last step of every conversion: gain, the clip guard, and rounding to
// 16 bits with TPDF dither where bits are actually dropped.
#include <cstdint>
#include <span>
#include <vector>

namespace sbf::convert {

struct QuantizeReport {
    double gain = 1.0;        // linear gain actually applied
    bool clipGuarded = false; // the gain was lowered to keep the peak in range
    bool dithered = false;
};

// What quantizing needs to know of the whole sound before its first frame:
// its extremes, and whether it already lies on the 16-bit grid.
class QuantizeScan {
public:
    void add(std::span<const float> in);
    // The gain to apply and whether to dither, for the gain asked.
    QuantizeReport plan(double gain) const;

private:
    float highest_ = 0.0f;
    float lowest_ = 0.0f;
    bool onGrid_ = true;
};

// Rounds a chunk at a time as planned; the dither's sequence runs on across
// chunks, so chunks give exactly what the whole would.
class Quantizer {
public:
    explicit Quantizer(const QuantizeReport& plan, std::uint64_t seed = 0x5BF0'D17E'4A11'C0DEull);
    // out holds at least in.size() frames.
    void run(std::span<const float> in, std::span<std::int16_t> out);

private:
    QuantizeReport plan_;
    std::uint64_t noise_;
};

// Scales in by gain, unless that would push a sample past full scale: then
// the gain is lowered so the highest peak just fits. Audio that is already
// exactly on the 16-bit grid at unity gain is copied without dither, so
// 8- and 16-bit sources keep their values. The dither is seeded, so the same
// input always gives the same output.
QuantizeReport quantize(std::span<const float> in, double gain, std::vector<std::int16_t>& out,
                        std::uint64_t seed = 0x5BF0'D17E'4A11'C0DEull);

} // namespace sbf::convert
