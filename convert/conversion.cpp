#include "conversion.h"

#include "loudness.h"
#include "quantize.h"
#include "resample.h"
#include "wav_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>

namespace sbf::convert {
namespace {

// The largest data length an archive sample may have, in 16-bit frames.
constexpr std::uint64_t kMostFrames = (static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) - 8) / 2;

// Stands for the decode's share of the progress bar; the rest is the
// resampler's when it runs.
struct Stages {
    const ProgressFn& progress;
    bool resampling;
    ProgressFn decode() const
    {
        if (!progress)
            return {};
        return [this](double f) { return progress(resampling ? f * 0.6 : f * 0.95); };
    }
    ProgressFn rate() const
    {
        if (!progress)
            return {};
        return [this](double f) { return progress(0.6 + f * 0.35); };
    }
};

ConvertOutcome failed(std::string why)
{
    ConvertOutcome outcome;
    outcome.error = std::move(why);
    return outcome;
}

ConvertOutcome cancelled()
{
    ConvertOutcome outcome;
    outcome.status = ConvertOutcome::Status::Cancelled;
    return outcome;
}

// Why a path cannot be opened as a file, in the system's words.
std::optional<std::string> unreadableFile(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return std::string(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return std::string(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        return std::string("Not a regular file");
    return std::nullopt;
}

} // namespace

ProbeOutcome probe(ByteSource& source)
{
    // What the plain import takes is always readable, even where libsndfile
    // would call it cut short (the import fills the missing end with zeros).
    const ImportPlan plan = planImport(source);
    Decoder decoder(source);
    if (plan.status == ImportStatus::Accepted)
        return {decoder.ok() ? decoder.format() : pcm16MonoWav(plan.sampleRate, plan.dataLength / 2), {}};
    if (!decoder.ok())
        return {std::nullopt, decoder.error()};
    if (!decoder.truncation().empty())
        return {std::nullopt, decoder.truncation()};
    return {decoder.format(), {}};
}

ProbeOutcome probeFile(const std::string& path)
{
    if (auto why = unreadableFile(path))
        return {std::nullopt, *why};
    FileSource source(path);
    if (!source.isOpen())
        return {std::nullopt, std::strerror(errno)};
    return probe(source);
}

ConvertOutcome convert(ByteSource& source, const ConvertOptions& options, const ProgressFn& progress)
{
    if (options.sampleRate && (*options.sampleRate < kLowestRate || *options.sampleRate > kHighestRate))
        return failed("The sample rate " + std::to_string(*options.sampleRate) + " Hz is out of range.");
    ConvertOutcome outcome;
    Converted& audio = outcome.audio;
    // Checked before decoding: whatever the plain import takes as it is must
    // give the plain import's block, even a file libsndfile cannot open.
    const ImportPlan plan = planImport(source);
    Decoder decoder(source);
    if (plan.status == ImportStatus::Accepted && !options.loudness &&
        options.sampleRate.value_or(plan.sampleRate) == plan.sampleRate) {
        audio.source = decoder.ok() ? decoder.format() : pcm16MonoWav(plan.sampleRate, plan.dataLength / 2);
        audio.sampleRate = plan.sampleRate;
        audio.passThrough = true;
        outcome.status = ConvertOutcome::Status::Converted;
        return outcome;
    }
    if (!decoder.ok())
        return failed(decoder.error());

    audio.source = decoder.format();
    const std::uint32_t fromRate = audio.source.sampleRate;
    const std::uint32_t toRate = options.sampleRate.value_or(fromRate);
    audio.sampleRate = toRate;
    if (toRate < kLowestRate || toRate > kHighestRate)
        return failed("The sample rate " + std::to_string(toRate) + " Hz is out of range.");

    const Stages stages{progress, toRate != fromRate};
    // A lower target rate lets the input run longer before the output fills
    // the archive's limit.
    const std::uint64_t mostOutput = std::min(kMostFrames, options.mostFrames.value_or(kMostFrames));
    const std::uint64_t mostInput = mostOutput / toRate * fromRate + fromRate;
    std::vector<float> mono;
    switch (decoder.readMono(mono, mostInput, stages.decode())) {
    case Decoder::Result::Done:
        break;
    case Decoder::Result::Cancelled:
        return cancelled();
    case Decoder::Result::Failed:
        return failed(decoder.error());
    }

    if (toRate != fromRate) {
        std::vector<float> changed;
        std::string error;
        switch (resample(mono, fromRate, toRate, changed, error, stages.rate())) {
        case ResampleResult::Done:
            break;
        case ResampleResult::Cancelled:
            return cancelled();
        case ResampleResult::Failed:
            return failed(error);
        }
        mono = std::move(changed);
        audio.resampled = true;
    }
    if (mono.empty() || mono.size() > mostOutput)
        return failed(mono.empty() ? "The file holds no audio." : "The sound is too long for an archive sample.");

    double gain = 1.0;
    if (options.loudness) {
        audio.loudnessAsked = true;
        audio.measuredLoudness = integratedLoudness(mono, toRate);
        if (audio.measuredLoudness) {
            audio.requestedGainDb = *options.loudness - *audio.measuredLoudness;
            gain = std::pow(10.0, *audio.requestedGainDb / 20.0);
        }
    }
    const QuantizeReport report = quantize(mono, gain, audio.frames);
    audio.dithered = report.dithered;
    audio.clipGuarded = report.clipGuarded;
    audio.gainDb = 20.0 * std::log10(report.gain);
    if (progress && !progress(1.0))
        return cancelled();
    outcome.status = ConvertOutcome::Status::Converted;
    return outcome;
}

ConvertOutcome convertFile(const std::string& path, const ConvertOptions& options, const ProgressFn& progress)
{
    if (auto why = unreadableFile(path))
        return failed(*why);
    FileSource source(path);
    if (!source.isOpen())
        return failed(std::strerror(errno));
    return convert(source, options, progress);
}

std::string gainNote(const Converted& audio)
{
    char text[160];
    if (audio.clipGuarded) {
        std::snprintf(text, sizeof text, "gain limited to %+.1f dB so the peak stays at or below 0 dBFS",
                      audio.gainDb);
        return text;
    }
    if (audio.loudnessAsked && !audio.measuredLoudness)
        return "too quiet to measure its loudness; no gain applied";
    return {};
}

} // namespace sbf::convert
