/*
 * Brings sound to the rate fingerprints are taken at. toPrintRate copies mono float at kPrintRate
 * as it is or streams it through a StreamResampler, and its int16 form scales to float first;
 * decodeClip reads a file through the Decoder, keeps no more than kLongestClipSeconds of its mono
 * sound and passes that to toPrintRate. Every failure gives an empty optional with the reason
 * written into error.
 */
#include "clip_audio.h"

#include "byte_source.h"
#include "decoder.h"
#include "error_text.h"
#include "frequency_frames.h"
#include "resample.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace sbf::fingerprint {
namespace {

std::size_t longestAt(std::uint32_t rate)
{
    // The cap in samples at the source rate: 120 s at 44,100 Hz is 5,292,000.
    return static_cast<std::size_t>(kLongestClipSeconds * rate);
}

} // namespace

std::optional<std::vector<float>> toPrintRate(std::span<const float> mono, std::uint32_t rate, std::string& error)
{
    if (rate == 0) {
        error = "the sound has no sample rate";
        return std::nullopt;
    }
    // At the same rate the sound is copied and no resampler is built.
    if (rate == kPrintRate)
        return std::vector<float>(mono.begin(), mono.end());
    convert::StreamResampler resampler(rate, kPrintRate);
    if (!resampler.error().empty()) {
        error = resampler.error();
        return std::nullopt;
    }
    std::vector<float> out;
    // Reserving the expected length keeps out from growing again while chunks arrive.
    out.reserve(static_cast<std::size_t>(convert::resampledLength(mono.size(), rate, kPrintRate)));
    const auto take = [&](std::span<const float> chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
        // Returning true keeps the resampler going, and every chunk is kept.
        return true;
    };
    // finish runs after feed to take what the resampler still holds.
    if (!resampler.feed(mono, take) || !resampler.finish(take)) {
        error = resampler.error();
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<float>> toPrintRate(std::span<const std::int16_t> mono, std::uint32_t rate,
                                              std::string& error)
{
    std::vector<float> scaled(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        scaled[i] = static_cast<float>(mono[i]) / 32768.0f;
    return toPrintRate(scaled, rate, error);
}

std::optional<std::vector<float>> decodeClip(const std::string& path, std::string& error)
{
    FileSource file(path);
    if (!file.isOpen()) {
        // A folder or a special file gets a plain reason; any other failure uses the system's text
        // for the open error.
        switch (file.openProblem()) {
        case OpenProblem::Folder:
            error = "is a folder";
            break;
        case OpenProblem::NotRegular:
            error = "is not a regular file";
            break;
        default:
            error = errnoText(file.openError());
        }
        return std::nullopt;
    }
    convert::Decoder decoder(file);
    if (!decoder.ok()) {
        error = decoder.error();
        return std::nullopt;
    }
    // A reported truncation refuses the clip instead of fingerprinting part of it.
    if (!decoder.truncation().empty()) {
        error = decoder.truncation();
        return std::nullopt;
    }
    const std::uint32_t rate = decoder.format().sampleRate;
    std::vector<float> mono;
    bool enough = false;
    const auto result = decoder.readMono(std::numeric_limits<std::uint64_t>::max(), {}, [&](std::span<const float> chunk) {
        // room is what still fits under the cap, and a chunk crossing it is cut to fit; at rate 0
        // the cap is 0, so reading stops at once and toPrintRate reports the missing rate.
        const std::size_t room = longestAt(rate) - mono.size();
        mono.insert(mono.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
        enough = mono.size() >= longestAt(rate);
        return !enough;
    });
    // Stopping at the cap leaves the decoder short of Done, yet it is not a failure.
    if (result != convert::Decoder::Result::Done && !enough) {
        error = decoder.error().empty() ? "the sound could not be decoded" : decoder.error();
        return std::nullopt;
    }
    return toPrintRate(mono, rate, error);
}

} // namespace sbf::fingerprint
