/*
 * Wraps libsoxr for mono float audio. StreamResampler runs the filter chunk by chunk and holds its
 * output in pending_. It gives the sink only frames that are certain to fall within the final
 * length. resample drives it over a whole vector in 65,536-frame slices, with progress and
 * cancelling. The consumed_ and emitted_ counters tie output to input, so the total comes to
 * exactly resampledLength of all input, once finish follows the last feed.
 */
#include "resample.h"

#include <soxr.h>

#include <algorithm>
#include <new>

namespace sbf::convert {
namespace {

std::string failure(const char* why)
{
    return std::string("The sample rate cannot be changed: ") + (why ? why : "unknown error");
}

} // namespace

// Adding half of fromRate rounds to the nearest frame: 3 frames taken from 44100 Hz to 22050 Hz is
// 1.5, giving (66150 + 22050) / 44100 = 2.
std::uint64_t resampledLength(std::uint64_t frames, std::uint32_t fromRate, std::uint32_t toRate)
{
    // frames < 2^40 in practice, rates < 2^20: the product stays in 64 bits.
    return (frames * toRate + fromRate / 2) / fromRate;
}

StreamResampler::StreamResampler(std::uint32_t fromRate, std::uint32_t toRate)
    : fromRate_(fromRate), toRate_(toRate), resampler_(nullptr, &soxr_delete)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t soxrError = nullptr;
    resampler_.reset(soxr_create(fromRate, toRate, 1, &soxrError, &io, &quality, nullptr));
    // Either sign of failure leaves resampler_ empty, and feed and finish then return false at
    // once.
    if (!resampler_ || soxrError != nullptr) {
        resampler_.reset();
        // A null soxr message reads as "unknown error".
        error_ = failure(soxrError);
    }
}

StreamResampler::~StreamResampler() = default;

bool StreamResampler::emit(std::uint64_t upTo, const Sink& sink)
{
    // Gives from the front of pending_ no more than upTo allows. With emitted_ 100, upTo 150 and
    // 80 pending, 50 go out and 30 wait.
    const std::uint64_t room = upTo > emitted_ ? upTo - emitted_ : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(room, pending_.size()));
    if (count == 0)
        return true;
    // A refusing sink leaves pending_ and emitted_ as they were.
    if (!sink(std::span<const float>(pending_.data(), count)))
        return false;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    emitted_ += count;
    return true;
}

bool StreamResampler::feed(std::span<const float> in, const Sink& sink)
{
    if (!resampler_)
        return false;
    try {
        // Room for the chunk's share of output plus the filter's latency.
        scratch_.resize(static_cast<std::size_t>(resampledLength(in.size(), fromRate_, toRate_)) + 4096);
        std::size_t used = 0;
        // soxr may take only part of the input per call, so it is called until all is used.
        while (used < in.size()) {
            std::size_t took = 0;
            std::size_t made = 0;
            if (const soxr_error_t e = soxr_process(resampler_.get(), in.data() + used, in.size() - used, &took,
                                                    scratch_.data(), scratch_.size(), &made)) {
                error_ = failure(e);
                return false;
            }
            used += took;
            pending_.insert(pending_.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(made));
            // A call that takes and makes nothing would repeat forever, so the loop stops.
            if (took == 0 && made == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        error_ = "Not enough memory to change the sample rate.";
        return false;
    }
    // consumed_ counts all input handed to soxr, including what it still buffers inside.
    consumed_ += in.size();
    // The whole input is at least what came so far: that much output is sure.
    return emit(resampledLength(consumed_, fromRate_, toRate_), sink);
}

bool StreamResampler::finish(const Sink& sink)
{
    if (!resampler_)
        return false;
    // The total length is fixed only now that no more input will come.
    const std::uint64_t length = resampledLength(consumed_, fromRate_, toRate_);
    try {
        scratch_.resize(4096);
        // A null input drains the filter's delay line.
        while (emitted_ + pending_.size() < length) {
            std::size_t made = 0;
            if (const soxr_error_t e =
                    soxr_process(resampler_.get(), nullptr, 0, nullptr, scratch_.data(), scratch_.size(), &made)) {
                error_ = failure(e);
                return false;
            }
            // Making nothing means the delay line is empty.
            if (made == 0)
                break;
            pending_.insert(pending_.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(made));
        }
        // Nothing more will come; the rest stays silent.
        if (emitted_ + pending_.size() < length)
            pending_.resize(static_cast<std::size_t>(length - emitted_), 0.0f);
    } catch (const std::bad_alloc&) {
        error_ = "Not enough memory to change the sample rate.";
        return false;
    }
    // Anything soxr made past length stays in pending_ and is never given, so output is cut to
    // exactly length.
    return emit(length, sink);
}

ResampleResult resample(const std::vector<float>& in, std::uint32_t fromRate, std::uint32_t toRate,
                        std::vector<float>& out, std::string& error, const ProgressFn& progress)
{
    out.clear();
    StreamResampler resampler(fromRate, toRate);
    if (!resampler.error().empty()) {
        error = resampler.error();
        return ResampleResult::Failed;
    }
    bool noMemory = false;
    // noMemory lets the caller tell a failed insert, where the resampler's error is empty, from a
    // filter failure.
    const auto take = [&](std::span<const float> made) {
        try {
            out.insert(out.end(), made.begin(), made.end());
            return true;
        } catch (const std::bad_alloc&) {
            noMemory = true;
            return false;
        }
    };
    // Fed in slices so that a long file reports progress and can be stopped.
    constexpr std::size_t kSlice = 1u << 16;
    for (std::size_t at = 0; at < in.size(); at += kSlice) {
        const std::size_t take_n = std::min(kSlice, in.size() - at);
        if (!resampler.feed(std::span<const float>(in.data() + at, take_n), take)) {
            error = noMemory ? "Not enough memory to change the sample rate." : resampler.error();
            return ResampleResult::Failed;
        }
        // The fraction is frames fed so far over all frames: 65,536 of 100,000 reports about
        // 0.655. On cancel, out keeps what was made so far and finish is never called.
        if (progress && !progress(static_cast<double>(at + take_n) / static_cast<double>(in.size())))
            return ResampleResult::Cancelled;
    }
    if (!resampler.finish(take)) {
        error = noMemory ? "Not enough memory to change the sample rate." : resampler.error();
        return ResampleResult::Failed;
    }
    return ResampleResult::Done;
}

} // namespace sbf::convert
