/*
 * Converts a sound source into the archive's 16-bit mono frames in two passes. A file that the
 * strict import accepts, with no loudness asked and no change of rate, passes through with no
 * frames written. Otherwise Decoder chunks, resampled when the rate changes, go through take,
 * which feeds a QuantizeScan, an optional LoudnessMeter and a FloatSpill. The measured loudness
 * then gives a gain, the scan plans rounding with that gain, and the spilled floats are read back,
 * quantized and written to a FrameSink that is told the frame count first. Progress spans 0 to
 * 0.95 while decoding and 0.95 to 1 while writing.
 */
#include "conversion.h"

#include "float_spill.h"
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
#include <new>
#include <optional>

namespace sbf::convert {
namespace {

// The largest data length an archive sample may have, in 16-bit frames.
constexpr std::uint64_t kMostFrames = (static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) - 8) / 2;

// The outcome's status defaults to Failed, so only the error needs setting.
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
    // A file libsndfile opens but finds cut short is reported here as unreadable, matching
    // readMono's later refusal.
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

ConvertOutcome convert(ByteSource& source, const ConvertOptions& options, FrameSink& sink, const ProgressFn& progress)
{
    // A requested rate is checked before any reading, so a bad request fails at once.
    if (options.sampleRate && (*options.sampleRate < kLowestRate || *options.sampleRate > kHighestRate))
        return failed("The sample rate " + std::to_string(*options.sampleRate) + " Hz is out of range.");
    ConvertOutcome outcome;
    Converted& audio = outcome.audio;
    // Checked before decoding: whatever the plain import takes as it is must
    // give the plain import's block, even a file libsndfile cannot open.
    const ImportPlan plan = planImport(source);
    Decoder decoder(source);
    // Pass-through needs no loudness target and a rate that is either unset or equal to the file's
    // own.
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
    // Checked again because with no rate asked the file's own rate is the target, and it may lie
    // outside the range.
    if (toRate < kLowestRate || toRate > kHighestRate)
        return failed("The sample rate " + std::to_string(toRate) + " Hz is out of range.");

    // A lower target rate lets the input run longer before the output fills
    // the archive's limit.
    const std::uint64_t mostOutput = std::min(kMostFrames, options.mostFrames.value_or(kMostFrames));
    // Integer division rounds down, and one extra second of input covers the loss: with mostOutput
    // 100000, toRate 48000 and fromRate 96000, mostInput is 2 × 96000 + 96000 = 288000. take still
    // enforces mostOutput exactly.
    const std::uint64_t mostInput = mostOutput / toRate * fromRate + fromRate;

    // First pass: what the whole sound is, measured as it goes by.
    FloatSpill spill;
    QuantizeScan scan;
    std::optional<LoudnessMeter> meter;
    if (options.loudness)
        meter.emplace(toRate);
    // The decoder and resampler only report that their taker refused, so take's own reason is kept
    // here and is preferred over theirs.
    std::string stopped; // why the chain stopped, when a later stage stopped it
    const auto take = [&](std::span<const float> made) {
        // Written as remaining room so the sum cannot overflow; this also keeps spill.size()
        // within mostOutput.
        if (made.size() > mostOutput - spill.size()) {
            stopped = "The sound is too long for an archive sample.";
            return false;
        }
        scan.add(made);
        if (meter)
            meter->add(made);
        if (!spill.append(made)) {
            stopped = spill.error();
            return false;
        }
        return true;
    };
    std::optional<StreamResampler> resampler;
    if (toRate != fromRate) {
        resampler.emplace(fromRate, toRate);
        if (!resampler->error().empty())
            return failed(resampler->error());
    }
    const auto decoded = [&](std::span<const float> chunk) {
        if (!resampler)
            return take(chunk);
        if (resampler->feed(chunk, take))
            return true;
        // A reason already set by take is kept over the resampler's.
        if (stopped.empty())
            stopped = resampler->error();
        return false;
    };
    // Decode progress is scaled into the first 95%: half decoded reports 0.475.
    const ProgressFn decodeProgress = progress ? ProgressFn([&](double f) { return progress(f * 0.95); }) : ProgressFn();
    switch (decoder.readMono(mostInput, decodeProgress, decoded)) {
    case Decoder::Result::Done:
        break;
    case Decoder::Result::Cancelled:
        return cancelled();
    case Decoder::Result::Failed:
        return failed(stopped.empty() ? decoder.error() : stopped);
    }
    if (resampler) {
        // finish flushes the frames still held in the resampler through take.
        if (!resampler->finish(take))
            return failed(stopped.empty() ? resampler->error() : stopped);
        audio.resampled = true;
    }
    if (spill.size() == 0)
        return failed("The file holds no audio.");

    double gain = 1.0;
    if (meter) {
        audio.loudnessAsked = true;
        audio.measuredLoudness = meter->result();
        if (audio.measuredLoudness) {
            // Target -23 and measured -30 LUFS ask for +7 dB, a factor of 10^(7/20), about 2.24. A
            // sound too quiet to measure keeps a gain of 1.
            audio.requestedGainDb = *options.loudness - *audio.measuredLoudness;
            gain = std::pow(10.0, *audio.requestedGainDb / 20.0);
        }
    }
    const QuantizeReport report = scan.plan(gain);
    audio.dithered = report.dithered;
    audio.clipGuarded = report.clipGuarded;
    // Taken from the gain the plan settled on after the clip guard, not from the requested one.
    audio.gainDb = 20.0 * std::log10(report.gain);

    // Second pass: the set-aside audio rounded into the sink.
    if (std::string why = sink.start(spill.size(), toRate); !why.empty())
        return failed(std::move(why));
    // spill.size() is above zero here, so chunk is between 1 and 65536.
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(1u << 16, spill.size()));
    std::vector<float> in(chunk);
    std::vector<std::int16_t> out(chunk);
    Quantizer quantizer(report);
    std::uint64_t done = 0;
    // read gives 0 both at the end and on a failure; the count check after the loop tells the two
    // apart.
    while (const std::size_t got = spill.read(in)) {
        quantizer.run(std::span<const float>(in.data(), got), std::span<std::int16_t>(out.data(), got));
        sink.write(std::span<const std::int16_t>(out.data(), got));
        done += got;
        // Writing fills the last 5%: half the frames written reports 0.975.
        if (progress && !progress(0.95 + 0.05 * static_cast<double>(done) / static_cast<double>(spill.size())))
            return cancelled();
    }
    if (done != spill.size())
        return failed(spill.error());
    if (progress && !progress(1.0))
        return cancelled();
    outcome.status = ConvertOutcome::Status::Converted;
    return outcome;
}

ConvertOutcome convert(ByteSource& source, const ConvertOptions& options, const ProgressFn& progress)
{
    // The outcome is made inside; the frames go into it after.
    std::vector<std::int16_t> frames;
    // Reserves the whole count up front and turns a failed reservation into a refusal instead of
    // an exception.
    struct IntoVector : FrameSink {
        std::vector<std::int16_t>& frames;
        explicit IntoVector(std::vector<std::int16_t>& into) : frames(into) {}
        std::string start(std::uint64_t count, std::uint32_t) override
        {
            try {
                frames.reserve(static_cast<std::size_t>(count));
            } catch (const std::bad_alloc&) {
                return "Not enough memory to convert the file.";
            }
            return {};
        }
        void write(std::span<const std::int16_t> part) override { frames.insert(frames.end(), part.begin(), part.end()); }
    } sink(frames);
    ConvertOutcome outcome = convert(source, options, sink, progress);
    // Moved in on every status, so a failed or cancelled outcome may hold partial or no frames.
    outcome.audio.frames = std::move(frames);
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
    // The clip-guard note wins over the too-quiet note; a gainDb of 2.0 reads "gain limited to
    // +2.0 dB".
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
