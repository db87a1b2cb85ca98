#pragma once
// Changing the sample rate of mono float audio with libsoxr at its
// high-quality setting, whole or a chunk at a time.
#include "decoder.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct soxr;

namespace sbf::convert {

// Frames a rate change gives: the input's duration at the new rate, rounded.
std::uint64_t resampledLength(std::uint64_t frames, std::uint32_t fromRate, std::uint32_t toRate);

// Gives, chunk by chunk, exactly what resample gives for the whole input:
// resampledLength of it, the filter's tail drained, silence if it falls
// short. Output is held back only as far as the input's end could still cut it.
class StreamResampler {
public:
    using Sink = std::function<bool(std::span<const float>)>;

    StreamResampler(std::uint32_t fromRate, std::uint32_t toRate);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    // Empty when ready; else why the rate cannot be changed.
    const std::string& error() const { return error_; }
    // False when the filter fails (error() says why) or the sink refuses.
    bool feed(std::span<const float> in, const Sink& sink);
    bool finish(const Sink& sink);

private:
    bool emit(std::uint64_t upTo, const Sink& sink);

    std::uint32_t fromRate_;
    std::uint32_t toRate_;
    std::unique_ptr<soxr, void (*)(soxr*)> resampler_;
    std::string error_;
    std::uint64_t consumed_ = 0;
    std::uint64_t emitted_ = 0;
    std::vector<float> pending_; // made, not yet given
    std::vector<float> scratch_;
};

enum class ResampleResult { Done, Failed, Cancelled };
ResampleResult resample(const std::vector<float>& in, std::uint32_t fromRate, std::uint32_t toRate,
                        std::vector<float>& out, std::string& error, const ProgressFn& progress);

} // namespace sbf::convert
