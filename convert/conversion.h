#pragma once
// One file in, the archive's 16-bit mono out, in this order: decode to
// float, mix down to mono (the mean of the channels), resample when a rate is
// asked, loudness gain when asked, 16 bits with TPDF dither, the gain held
// back where it would clip. A 16-bit mono WAV file that the strict import
// takes, at the rate asked and with no loudness asked, passes through as is.
#include "byte_source.h"
#include "decoder.h"
#include "source_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf::convert {

struct ConvertOptions {
    std::optional<std::uint32_t> sampleRate; // nullopt: the file's own
    std::optional<double> loudness;          // target in LUFS; nullopt: no gain
    // Decoded frames beyond this are refused; by default what one sample
    // can hold at most.
    std::optional<std::uint64_t> mostFrames;
};

inline constexpr std::uint32_t kLowestRate = 1000;
inline constexpr std::uint32_t kHighestRate = 384000;
inline constexpr double kQuietestTarget = -70.0;

struct Converted {
    SourceFormat source;
    std::uint32_t sampleRate = 0;
    // Set when the file goes in through the strict import unchanged;
    // frames is then empty.
    bool passThrough = false;
    std::vector<std::int16_t> frames;
    bool resampled = false;
    bool dithered = false;
    bool loudnessAsked = false;
    std::optional<double> measuredLoudness; // before gain, LUFS
    double gainDb = 0.0;                    // applied, after the clip guard
    bool clipGuarded = false;
    std::optional<double> requestedGainDb;
};

struct ConvertOutcome {
    enum class Status { Converted, Failed, Cancelled };
    Status status = Status::Failed;
    std::string error; // why the file could not be converted
    Converted audio;

    bool ok() const { return status == Status::Converted; }
};

// Only reads the header: the format, or why it cannot be read.
struct ProbeOutcome {
    std::optional<SourceFormat> format;
    std::string error;
};
ProbeOutcome probe(ByteSource& source);
ProbeOutcome probeFile(const std::string& path);

// Where a conversion's 16-bit frames go, a chunk at a time, once their
// count is known: the caller's own store, so they are never held twice.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Empty when the frames can be taken; else why not.
    virtual std::string start(std::uint64_t frames, std::uint32_t sampleRate) = 0;
    virtual void write(std::span<const std::int16_t> frames) = 0;
};

// Decodes, mixes, resamples and measures a chunk at a time, setting the
// float audio aside once (see FloatSpill), then rounds it into sink with the
// gain the whole sound's measure gives. A pass-through file writes nothing
// to sink.
ConvertOutcome convert(ByteSource& source, const ConvertOptions& options, FrameSink& sink,
                       const ProgressFn& progress = {});
// The same, the frames into the outcome's audio.frames.
ConvertOutcome convert(ByteSource& source, const ConvertOptions& options, const ProgressFn& progress = {});
ConvertOutcome convertFile(const std::string& path, const ConvertOptions& options, const ProgressFn& progress = {});

// What the user is told about a conversion's gain: the clip guard and
// sounds too quiet to measure. Empty when there is nothing to say.
std::string gainNote(const Converted& audio);

} // namespace sbf::convert
