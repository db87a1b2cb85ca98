#pragma once
// Changing the sample rate of mono float audio with libsoxr at its
// high-quality setting.
#include "decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sbf::convert {

// Frames a rate change gives: the input's duration at the new rate, rounded.
std::uint64_t resampledLength(std::uint64_t frames, std::uint32_t fromRate, std::uint32_t toRate);

enum class ResampleResult { Done, Failed, Cancelled };
ResampleResult resample(const std::vector<float>& in, std::uint32_t fromRate, std::uint32_t toRate,
                        std::vector<float>& out, std::string& error, const ProgressFn& progress);

} // namespace sbf::convert
