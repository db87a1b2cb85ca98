#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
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
    : block_(std::max((static_cast<std::size_t>(sampleRate) * 4 + 9) / 10,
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
        // Nothing is measured before a whole block is in: a sound that ends
        // shorter is measured looped instead, and a first pass over it would
        // be thrown away.
        const std::size_t keep = std::min(mono.size(), block_ - static_cast<std::size_t>(frames_));
        head_.insert(head_.end(), mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(keep));
        frames_ += keep;
        mono = mono.subspan(keep);
        if (frames_ < block_)
            return;
        feed(head_);
        std::vector<float>().swap(head_);
    }
    frames_ += mono.size();
    feed(mono);
}

void LoudnessMeter::feed(std::span<const float> mono)
{
    if (!failed_ && !mono.empty() &&
        ebur128_add_frames_float(state_->meter, mono.data(), mono.size()) != EBUR128_SUCCESS)
        failed_ = true;
}

std::optional<double> LoudnessMeter::result()
{
    if (failed_ || frames_ == 0)
        return std::nullopt;
    if (frames_ < block_) {
        // Looped to 400 ms: short sounds otherwise have no gating block at all.
        std::vector<float> looped;
        looped.reserve(block_);
        while (looped.size() < block_) {
            const std::size_t n = std::min(head_.size(), block_ - looped.size());
            looped.insert(looped.end(), head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        feed(looped);
        if (failed_)
            return std::nullopt;
        frames_ = block_;
        std::vector<float>().swap(head_);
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
    // Converted a piece at a time: a long sample is not held twice.
    LoudnessMeter meter(sampleRate);
    std::array<float, 4096> piece;
    while (!mono.empty()) {
        const std::size_t n = std::min(mono.size(), piece.size());
        std::transform(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(n), piece.begin(),
                       [](std::int16_t v) { return static_cast<float>(v) / 32768.0f; });
        meter.add(std::span<const float>(piece.data(), n));
        mono = mono.subspan(n);
    }
    return meter.result();
}

} // namespace sbf::convert
