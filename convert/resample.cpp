#include "resample.h"

#include <soxr.h>

#include <algorithm>
#include <memory>
#include <new>

namespace sbf::convert {

std::uint64_t resampledLength(std::uint64_t frames, std::uint32_t fromRate, std::uint32_t toRate)
{
    // frames < 2^40 in practice, rates < 2^20: the product stays in 64 bits.
    return (frames * toRate + fromRate / 2) / fromRate;
}

ResampleResult resample(const std::vector<float>& in, std::uint32_t fromRate, std::uint32_t toRate,
                        std::vector<float>& out, std::string& error, const ProgressFn& progress)
{
    const std::uint64_t length = resampledLength(in.size(), fromRate, toRate);
    try {
        out.assign(static_cast<std::size_t>(length), 0.0f);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to change the sample rate.";
        return ResampleResult::Failed;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t soxrError = nullptr;
    const std::unique_ptr<soxr, decltype(&soxr_delete)> resampler(
        soxr_create(fromRate, toRate, 1, &soxrError, &io, &quality, nullptr), &soxr_delete);
    if (!resampler || soxrError != nullptr) {
        error = std::string("The sample rate cannot be changed: ") + (soxrError ? soxrError : "unknown error");
        return ResampleResult::Failed;
    }

    // Fed in slices so that a long file reports progress and can be stopped;
    // a null input at the end drains the filter's delay line.
    constexpr std::size_t kSlice = 1u << 16;
    std::size_t consumed = 0;
    std::size_t produced = 0;
    while (produced < out.size()) {
        const bool draining = consumed == in.size();
        const std::size_t take = std::min(kSlice, in.size() - consumed);
        std::size_t used = 0;
        std::size_t done = 0;
        soxrError = soxr_process(resampler.get(), draining ? nullptr : in.data() + consumed, take, &used,
                                 out.data() + produced, out.size() - produced, &done);
        if (soxrError != nullptr) {
            error = std::string("The sample rate cannot be changed: ") + soxrError;
            return ResampleResult::Failed;
        }
        consumed += used;
        produced += done;
        if (draining && done == 0)
            break; // nothing more will come; the rest stays silent
        if (progress && !progress(in.empty() ? 1.0 : static_cast<double>(consumed) / static_cast<double>(in.size())))
            return ResampleResult::Cancelled;
    }
    return ResampleResult::Done;
}

} // namespace sbf::convert
