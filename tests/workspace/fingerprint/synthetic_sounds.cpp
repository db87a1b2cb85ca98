/*
 * Makes repeatable test audio from seeds. synthSound sums short decaying harmonic events, and
 * synthMusic lays chords and a kick on each half-second bar; both are normalised to a peak of 0.8.
 * slice, mixAt and applyGain turn those sounds into clips. soundBlock and archiveOf store sounds
 * as 16-bit blocks through the byte builders, in the order given. Event times and lengths are
 * drawn in seconds, so a seed gives the same events at any rate.
 */
#include "synthetic_sounds.h"

#include "byte_builders.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace sbftest {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Mean square of the samples. An empty span gives 0 instead of dividing by zero.
double power(std::span<const float> s)
{
    double sum = 0.0;
    for (const float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : sum / static_cast<double>(s.size());
}

// Scales the sound so its largest magnitude is 0.8. All-zero input is left as it is.
void normalise(std::vector<float>& s)
{
    float peak = 0.0f;
    for (const float x : s)
        peak = std::max(peak, std::abs(x));
    if (peak > 0.0f)
        for (float& x : s)
            x *= 0.8f / peak;
}

} // namespace

// Each event draws its parameters from random in a fixed order. Reordering or adding a draw
// changes every later event of every seed. There are 4 + 6 events per second, so 2.0 s gives 16
// events.
std::vector<float> synthSound(unsigned seed, double seconds, int rate)
{
    std::mt19937 random(seed * 7919u + 17u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames, 0.0f);
    const int events = 4 + static_cast<int>(seconds * 6.0);
    for (int e = 0; e < events; ++e) {
        // Events start within the first 90% of the sound, though long ones still run past the end
        // and are cut.
        const double start = unit(random) * seconds * 0.9;
        const double length = 0.05 + unit(random) * 0.4;
        // The base frequency is 150 Hz raised by up to 4.5 octaves, about 3.4 kHz at most.
        const double f0 = 150.0 * std::pow(2.0, unit(random) * 4.5);
        const double sweep = (unit(random) - 0.5) * 2.0; // octaves over the event
        const double decay = 3.0 + unit(random) * 12.0;
        const double level = 0.2 + unit(random) * 0.8;
        const bool noisy = unit(random) < 0.3;
        double phase = 0.0;
        // Noise comes from its own generator per event. The number of noise draws grows with the
        // rate, and drawing them from random would change the next events at other rates.
        std::mt19937 grain(seed * 31u + static_cast<unsigned>(e));
        std::normal_distribution<double> noise(0.0, 1.0);
        const auto first = static_cast<std::size_t>(start * rate);
        const auto count = static_cast<std::size_t>(length * rate);
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The pitch glides by sweep octaves over the event. Phase is summed sample by sample
            // so the glide stays continuous.
            const double f = f0 * std::pow(2.0, sweep * t / length);
            phase += kTau * f / rate;
            // A 5 ms linear rise keeps the onset from clicking.
            const double attack = std::min(1.0, t / 0.005);
            double v = std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.2 * std::sin(3.0 * phase);
            if (noisy)
                v = 0.6 * v + 0.5 * noise(grain);
            out[first + i] += static_cast<float>(level * attack * std::exp(-decay * t) * v);
        }
    }
    normalise(out);
    return out;
}

// Each 0.5 s bar takes a root note of 36..72 and plays root, +4, +7 and +12. Note 69 maps to 440
// Hz, so root 57 with step 12 gives 440 Hz.
std::vector<float> synthMusic(unsigned seed, double seconds, int rate)
{
    std::mt19937 random(seed * 104729u + 5u);
    std::uniform_int_distribution<int> note(36, 72);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames, 0.0f);
    const double bar = 0.5;
    for (double at = 0.0; at < seconds; at += bar) {
        const int root = note(random);
        for (const int step : {0, 4, 7, 12}) {
            const double f = 440.0 * std::pow(2.0, (root + step - 69) / 12.0);
            const auto first = static_cast<std::size_t>(at * rate);
            for (std::size_t i = 0; i < static_cast<std::size_t>(bar * rate) && first + i < frames; ++i) {
                const double t = static_cast<double>(i) / rate;
                out[first + i] += static_cast<float>(0.25 * std::exp(-1.5 * t) *
                                                     (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t)));
            }
        }
        // A kick on every beat.
        const auto first = static_cast<std::size_t>(at * rate);
        // The kick lasts 0.12 s, and its pitch falls from 140 Hz toward 60 Hz as the exponential
        // dies away.
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.12 * rate) && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            out[first + i] += static_cast<float>(0.8 * std::exp(-30.0 * t) * std::sin(kTau * (60.0 + 80.0 * std::exp(-40.0 * t)) * t));
        }
    }
    normalise(out);
    return out;
}

std::vector<float> slice(std::span<const float> sound, int rate, double start, double seconds)
{
    // Both the start and the count are clamped to the sound, so a start past the end gives an
    // empty slice.
    const auto first = std::min(sound.size(), static_cast<std::size_t>(start * rate));
    const auto count = std::min(sound.size() - first, static_cast<std::size_t>(seconds * rate));
    return {sound.begin() + static_cast<std::ptrdiff_t>(first),
            sound.begin() + static_cast<std::ptrdiff_t>(first + count)};
}

// Scales b so that its power over the overlap is bDb below a's power. With bDb 0 both are as loud.
// A silent b gives scale 0. The result has a's length. If the sum exceeds 1, the whole clip is
// divided by its peak rather than clipped.
std::vector<float> mixAt(std::span<const float> a, std::span<const float> b, double bDb)
{
    const double pa = power(a);
    const double pb = power(b.first(std::min(a.size(), b.size())));
    const double scale = pb > 0.0 ? std::sqrt(pa / pb) * std::pow(10.0, -bDb / 20.0) : 0.0;
    std::vector<float> out(a.begin(), a.end());
    for (std::size_t i = 0; i < out.size() && i < b.size(); ++i)
        out[i] += static_cast<float>(scale * b[i]);
    float peak = 0.0f;
    for (const float x : out)
        peak = std::max(peak, std::abs(x));
    if (peak > 1.0f)
        for (float& x : out)
            x /= peak;
    return out;
}

void applyGain(std::vector<float>& sound, double db)
{
    // The gain is 10^(db/20), and samples are clamped to ±1, so +12 dB (about ×4) clips loud
    // parts.
    const auto g = static_cast<float>(std::pow(10.0, db / 20.0));
    for (float& x : sound)
        x = std::clamp(x * g, -1.0f, 1.0f);
}

// Each sample is clamped, scaled by 32767, rounded and stored as a 16-bit value. byteRate is two
// bytes per frame for mono 16-bit.
Bytes soundBlock(std::span<const float> sound, int rate)
{
    Bytes audio;
    for (const float x : sound)
        putU16(audio, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f))));
    HeaderFields fields;
    fields.sampleRate = static_cast<std::uint32_t>(rate);
    fields.byteRate = static_cast<std::uint32_t>(rate) * 2;
    return blockWith(fields, audio);
}

// Blocks are joined in order, so sound n is block n, the index the matcher tests expect.
Bytes archiveOf(const std::vector<std::vector<float>>& sounds, int rate)
{
    std::vector<Bytes> blocks;
    for (const auto& s : sounds)
        blocks.push_back(soundBlock(s, rate));
    return concat(blocks);
}

} // namespace sbftest
