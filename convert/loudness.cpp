#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace sbf::convert {

struct LoudnessMeter::State {
    ebur128_state* meter;
    explicit State(std::uint32_t sampleRate) : meter(ebur128_init(1, sampleRate, EBUR128_MODE_I)) {}
    ~State()
    {
        if (meter != nullptr)
            ebur128_destroy(&meter);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

// libebur128 counts its 400 ms block as four of its 100 ms steps, each
// rounded to the nearest frame (1103 at 11025 Hz): a loop one frame short of
// that has no block.
LoudnessMeter::LoudnessMeter(std::uint32_t sampleRate)
    : sampleRate_(sampleRate), block_(std::max((static_cast<std::size_t>(sampleRate) * 4 + 9) / 10,
                                               (static_cast<std::size_t>(sampleRate) + 5) / 10 * 4))
{
    // libebur128 takes 16 and 17 Hz, then writes past its own buffers.
    if (sampleRate >= 18)
        state_ = std::make_unique<State>(sampleRate);
    failed_ = !state_ || state_->meter == nullptr;
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(std::span<const float> mono)
{
    if (failed_ || mono.empty())
        return;
    if (frames_ < block_) {
        const std::size_t keep = std::min(mono.size(), block_ - static_cast<std::size_t>(frames_));
        head_.insert(head_.end(), mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    frames_ += mono.size();
    if (ebur128_add_frames_float(state_->meter, mono.data(), mono.size()) != EBUR128_SUCCESS)
        failed_ = true;
}

std::optional<double> LoudnessMeter::result()
{
    if (failed_ || frames_ == 0)
        return std::nullopt;
    if (frames_ < block_) {
        // Looped to 400 ms: short sounds otherwise have no gating block at all.
        state_ = std::make_unique<State>(sampleRate_);
        if (state_->meter == nullptr)
            return std::nullopt;
        std::vector<float> looped(block_);
        for (std::size_t i = 0; i < block_; ++i)
            looped[i] = head_[i % head_.size()];
        if (ebur128_add_frames_float(state_->meter, looped.data(), looped.size()) != EBUR128_SUCCESS)
            return std::nullopt;
        frames_ = block_;
    }
    double lufs = 0.0;
    if (ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}

std::optional<double> integratedLoudness(std::span<const float> mono, std::uint32_t sampleRate)
{
    LoudnessMeter meter(sampleRate);
    meter.add(mono);
    return meter.result();
}

std::optional<double> integratedLoudness(std::span<const std::int16_t> mono, std::uint32_t sampleRate)
{
    std::vector<float> samples(mono.size());
    std::transform(mono.begin(), mono.end(), samples.begin(),
                   [](std::int16_t v) { return static_cast<float>(v) / 32768.0f; });
    return integratedLoudness(samples, sampleRate);
}

} // namespace sbf::convert
