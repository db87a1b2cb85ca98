/*
 * Computes decibel power spectra with FFTW. Each thread keeps its own plan and buffers, which are
 * created and destroyed under one mutex. Every frame takes a Hann-windowed 512-sample slice every
 * 128 samples, applies a real-to-complex transform and converts each bin's power to dB.
 */
#include "frequency_frames.h"

#include <fftw3.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace sbf::fingerprint {
namespace {

// FFTW's planner is not thread-safe; executing a plan on new arrays is.
std::mutex plannerMutex;

struct Plan {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;

    Plan()
    {
        std::lock_guard lock(plannerMutex);
        in = fftwf_alloc_real(kWindow);
        out = fftwf_alloc_complex(kWindow / 2 + 1);
        // FFTW_ESTIMATE plans without timed trial runs, so building a plan is quick.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kWindow), in, out, FFTW_ESTIMATE);
    }
    ~Plan()
    {
        std::lock_guard lock(plannerMutex);
        fftwf_destroy_plan(plan);
        fftwf_free(out);
        fftwf_free(in);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
};

// The window is periodic because it divides by kWindow, not kWindow - 1. It is built once, on
// first use.
const std::vector<float>& hann()
{
    static const std::vector<float> window = [] {
        std::vector<float> w(kWindow);
        for (std::size_t i = 0; i < kWindow; ++i)
            w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                           static_cast<double>(kWindow)));
        return w;
    }();
    return window;
}

} // namespace

double frameSeconds()
{
    // 128 / 11025 is about 11.6 ms per frame.
    return static_cast<double>(kHop) / kPrintRate;
}

Spectrogram spectrogram(std::span<const float> audio)
{
    Spectrogram result;
    if (audio.empty())
        return result;
    // Because the plan is per thread, indexing threads never share its input and output arrays,
    // and each thread plans only once.
    thread_local Plan plan;
    const std::vector<float>& window = hann();
    // This rounds up: 1000 samples give (1000 + 127) / 128 = 8 frames, and the last frame starts
    // at 896 with zeros from 1000 onward.
    result.frames = (audio.size() + kHop - 1) / kHop;
    result.db.resize(result.frames * kBins);
    for (std::size_t f = 0; f < result.frames; ++f) {
        const std::size_t start = f * kHop;
        for (std::size_t i = 0; i < kWindow; ++i)
            plan.in[i] = start + i < audio.size() ? audio[start + i] * window[i] : 0.0f;
        fftwf_execute(plan.plan);
        float* row = &result.db[f * kBins];
        for (std::size_t b = 0; b < kBins; ++b) {
            const float re = plan.out[b][0];
            const float im = plan.out[b][1];
            // The floor keeps digital silence finite, far below any threshold.
            row[b] = 10.0f * std::log10(re * re + im * im + 1e-10f);
        }
    }
    return result;
}

} // namespace sbf::fingerprint
