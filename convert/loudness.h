#pragma once
// EBU R128 integrated loudness of mono audio, in LUFS.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sbf::convert {

// nullopt for silence (nothing above the absolute gate). Sounds shorter than
// the 400 ms gating block are measured as if looped to fill one block, so a
// short voice line still gets a loudness of its own.
std::optional<double> integratedLoudness(std::span<const float> mono, std::uint32_t sampleRate);
std::optional<double> integratedLoudness(std::span<const std::int16_t> mono, std::uint32_t sampleRate);

// The same measure taken a chunk at a time, for audio never held whole.
class LoudnessMeter {
public:
    explicit LoudnessMeter(std::uint32_t sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(std::span<const float> mono);
    std::optional<double> result();

private:
    void feed(std::span<const float> mono);

    std::size_t block_; // frames in one gating block
    struct State;
    std::unique_ptr<State> state_;
    bool failed_ = false;
    std::uint64_t frames_ = 0;
    // The sound while it is shorter than a block: looped if it ends so.
    std::vector<float> head_;
};

} // namespace sbf::convert
