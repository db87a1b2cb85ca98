// The conversion runs a chunk at a time and sets its float audio aside; it
// must give exactly what the whole-sound steps give: decode all, resample
// all, measure all, round all.
#include "conversion.h"
#include "decoder.h"
#include "float_spill.h"
#include "loudness.h"
#include "quantize.h"
#include "resample.h"
#include "temp_files.h"
#include "tone_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using sbf::convert::ConvertOptions;
using sbftest::Tone;

// Points TMPDIR somewhere else for as long as it lives.
class TemporaryFolderAt {
public:
    // Keeps any existing TMPDIR in kept_ so the destructor can put it back, then overwrites it;
    // the optional tells an unset variable apart from one set to an empty string.
    explicit TemporaryFolderAt(const std::string& folder)
    {
        if (const char* old = std::getenv("TMPDIR"))
            kept_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    // Restores the earlier TMPDIR, or removes it if there was none, so later tests and cases see
    // the environment they started with.
    ~TemporaryFolderAt()
    {
        if (kept_)
            setenv("TMPDIR", kept_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Copying is deleted because each copy's destructor would restore TMPDIR again, possibly
    // undoing a change another instance made meanwhile.
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    std::optional<std::string> kept_;
};

// libsoxr on the whole input at once, into an output of the length asked,
// its delay line drained: the result every chunked run must reproduce.
std::vector<float> wholeResample(const std::vector<float>& in, std::uint32_t from, std::uint32_t to)
{
    // The output is sized by resampledLength rather than by whatever libsoxr would emit, so the
    // reference has exactly the length the conversion promises; frames the resampler never fills
    // stay 0.0f.
    std::vector<float> out(sbf::convert::resampledLength(in.size(), from, to), 0.0f);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One channel, HQ quality, interleaved float32 in and out; error and runtime-spec pointers are
    // left null.
    soxr_t resampler = soxr_create(from, to, 1, nullptr, &io, &quality, nullptr);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    // Feeds whatever input remains; once all of it is consumed, a null input tells libsoxr the
    // stream has ended, so it flushes its delay line into the remaining output.
    while (produced < out.size()) {
        const bool draining = consumed == in.size();
        std::size_t used = 0;
        std::size_t done = 0;
        soxr_process(resampler, draining ? nullptr : in.data() + consumed, in.size() - consumed, &used,
                     out.data() + produced, out.size() - produced, &done);
        consumed += used;
        produced += done;
        // While draining, a call that produces nothing means the delay line is empty; stopping
        // here avoids looping forever when the output is still short.
        if (draining && done == 0)
            break;
    }
    soxr_delete(resampler);
    return out;
}

// Gives a deterministic, never-silent test signal: a sine of amplitude 0.7 advancing 0.013 radians
// per frame, so one cycle spans about 483 frames.
std::vector<float> ramp(std::size_t length)
{
    std::vector<float> v(length);
    for (std::size_t i = 0; i < length; ++i)
        v[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.013) * 0.7);
    return v;
}

// length is the number of input frames; chunk is how many are handed to feed per call.
struct RateCase {
    std::uint32_t from;
    std::uint32_t to;
    std::size_t length;
    std::size_t chunk;
};

class StreamResamplerTest : public testing::TestWithParam<RateCase> {};

TEST_P(StreamResamplerTest, ChunksGiveWhatTheWholeGives)
{
    const RateCase& c = GetParam();
    const std::vector<float> in = ramp(c.length);
    sbf::convert::StreamResampler resampler(c.from, c.to);
    ASSERT_EQ(resampler.error(), "");
    std::vector<float> out;
    const auto take = [&](std::span<const float> made) {
        out.insert(out.end(), made.begin(), made.end());
        return true;
    };
    // The last chunk takes only what is left: 200000 frames in chunks of 16384 are 12 full chunks
    // (196608 frames) followed by one of 3392.
    for (std::size_t at = 0; at < in.size(); at += c.chunk)
        ASSERT_TRUE(resampler.feed(std::span<const float>(in).subspan(at, std::min(c.chunk, in.size() - at)), take));
    // finish drains what the resampler still holds; take always returns true, so it never asks the
    // resampler to stop early.
    ASSERT_TRUE(resampler.finish(take));
    const std::vector<float> whole = wholeResample(in, c.from, c.to);
    ASSERT_EQ(out.size(), whole.size());
    // The outputs must be bit-identical, not merely close; on failure, mismatch reports the first
    // frame at which they differ.
    EXPECT_TRUE(out == whole) << "first difference at frame "
                              << std::mismatch(out.begin(), out.end(), whole.begin()).first - out.begin();
}

// The cases cover downsampling and upsampling, chunk sizes that do not divide the length (777,
// 333, 7), and a three-frame input fed one frame at a time.
INSTANTIATE_TEST_SUITE_P(Rates, StreamResamplerTest,
                         testing::Values(RateCase{48000, 22050, 200000, 16384}, RateCase{48000, 22050, 200000, 777},
                                         RateCase{44100, 48000, 100000, 16384}, RateCase{8000, 44100, 5000, 333},
                                         RateCase{22050, 11025, 3, 1}, RateCase{48000, 22050, 40, 7}));

// The steps of a conversion done on the whole sound, as a reference.
struct Whole {
    std::vector<std::int16_t> frames;
    sbf::convert::QuantizeReport report;
};

// Builds the reference the streamed path must match: decode everything into memory, resample once,
// measure loudness once, then quantize once.
Whole wholeConversion(const std::string& path, const ConvertOptions& options)
{
    sbf::FileSource source(path);
    sbf::convert::Decoder decoder(source);
    std::vector<float> mono;
    // The 2^40 frame limit is large enough that the whole sound is read in a single call, which
    // must report Done.
    EXPECT_EQ(decoder.readMono(mono, 1ull << 40, {}), sbf::convert::Decoder::Result::Done);
    const std::uint32_t from = decoder.format().sampleRate;
    // With no rate asked, the source rate is kept and resampling is skipped.
    const std::uint32_t to = options.sampleRate.value_or(from);
    if (to != from)
        mono = wholeResample(mono, from, to);
    double gain = 1.0;
    // Gain moves the measured loudness onto the target: a -16 LUFS target and -22 LUFS measured
    // give 10^(6/20) ≈ 1.995; if no loudness can be measured, the gain stays 1.
    if (options.loudness)
        if (const auto lufs = sbf::convert::integratedLoudness(std::span<const float>(mono), to))
            gain = std::pow(10.0, (*options.loudness - *lufs) / 20.0);
    Whole whole;
    // quantize applies the gain, fills frames with 16-bit values and reports the gain it actually
    // used and whether it dithered or guarded against clipping.
    whole.report = sbf::convert::quantize(mono, gain, whole.frames);
    return whole;
}

struct PipelineCase {
    const char* name;
    int format;
    Tone tone;
    ConvertOptions options;
};

class StreamedConversionTest : public testing::TestWithParam<PipelineCase> {};

TEST_P(StreamedConversionTest, GivesExactlyTheWholeSoundSteps)
{
    const PipelineCase& c = GetParam();
    sbftest::TempDir dir;
    const std::string path = dir / "in.snd";
    ASSERT_TRUE(sbftest::writeTone(path, c.format, c.tone));
    const Whole whole = wholeConversion(path, c.options);

    const auto outcome = sbf::convert::convertFile(path, c.options);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.audio.dithered, whole.report.dithered);
    EXPECT_EQ(outcome.audio.clipGuarded, whole.report.clipGuarded);
    // The reported gain is in dB: a report gain of 2.0 must appear as 20·log10(2) ≈ 6.02 dB, equal
    // to within a few ULPs.
    EXPECT_DOUBLE_EQ(outcome.audio.gainDb, 20.0 * std::log10(whole.report.gain));
    ASSERT_EQ(outcome.audio.frames.size(), whole.frames.size());
    EXPECT_TRUE(outcome.audio.frames == whole.frames);
}

// A long sound goes through the temporary file, or through memory where
// there is no temporary folder; both give the whole-sound steps' result.
TEST(StreamedConversion, LongSoundThroughTheFileOrMemoryGivesTheSame)
{
    // 50 s at 22050 Hz is 1,102,500 output frames; the assertion below makes sure that exceeds
    // what FloatSpill keeps in memory.
    sbftest::TempDir dir;
    const std::string path = dir / "long.wav";
    // More output frames than FloatSpill keeps in memory.
    const Tone tone{.amplitude = 0.3, .seconds = 50.0, .sampleRate = 22050, .channels = 1};
    ASSERT_TRUE(sbftest::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, tone));
    const ConvertOptions options{.loudness = -18.0};
    const Whole whole = wholeConversion(path, options);
    ASSERT_GT(whole.frames.size(), sbf::convert::FloatSpill::kMemoryFrames);

    const auto spilled = sbf::convert::convertFile(path, options);
    // The lambda scopes the TMPDIR override, so the original folder is back before the assertions
    // run. A folder that does not exist keeps the spill in memory, as the NoTemporaryFolder spill
    // case shows.
    const auto held = [&] {
        const TemporaryFolderAt none(dir / "no-such-folder");
        return sbf::convert::convertFile(path, options);
    }();
    ASSERT_TRUE(spilled.ok()) << spilled.error;
    ASSERT_TRUE(held.ok()) << held.error;
    EXPECT_TRUE(spilled.audio.frames == whole.frames);
    EXPECT_TRUE(held.audio.frames == whole.frames);
}

// The cases are named for what each exercises: stereo float downsampled with a loudness target,
// FLAC upsampled, a 0.1 s sound, a 0 LUFS target held back by the clip guard, and plain 16-bit
// mono with no options.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedConversionTest,
    testing::Values(
        PipelineCase{"StereoFloatToLowerRateWithLoudness", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     Tone{.amplitude = 0.4, .seconds = 2.5, .sampleRate = 48000, .channels = 2},
                     ConvertOptions{.sampleRate = 22050, .loudness = -16.0}},
        PipelineCase{"FlacToHigherRate", SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                     Tone{.frequency = 1000.0, .amplitude = 0.9, .seconds = 1.3, .sampleRate = 44100, .channels = 1},
                     ConvertOptions{.sampleRate = 48000}},
        PipelineCase{"ShortSoundLoopedForItsLoudness", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                     Tone{.amplitude = 0.2, .seconds = 0.1, .sampleRate = 22050, .channels = 2},
                     ConvertOptions{.loudness = -20.0}},
        PipelineCase{"LoudGainHeldBackByTheClipGuard", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     Tone{.amplitude = 0.9, .seconds = 1.0, .sampleRate = 32000, .channels = 1},
                     ConvertOptions{.loudness = 0.0}},
        PipelineCase{"SixteenBitMonoKeptOnItsGrid", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                     Tone{.amplitude = 0.5, .seconds = 1.0, .sampleRate = 22050, .channels = 1}, ConvertOptions{}}),
    [](const testing::TestParamInfo<PipelineCase>& param) { return std::string(param.param.name); });

} // namespace

namespace {

// memoryFrames is the threshold handed to FloatSpill; temporaryFolder chooses whether TMPDIR
// points at an existing folder; expectFile is where the frames should end up.
struct SpillCase {
    const char* name;
    std::size_t memoryFrames;
    bool temporaryFolder;
    bool expectFile;
};

class FloatSpillTest : public testing::TestWithParam<SpillCase> {};

// Whatever goes in comes back in order, read in pieces of any size, whether
// it stayed in memory, went to the file from the start or moved half way.
TEST_P(FloatSpillTest, GivesBackEveryFrameInOrder)
{
    const SpillCase& c = GetParam();
    sbftest::TempDir dir;
    // dir / "none" is never created, so for those cases TMPDIR names a missing folder.
    const TemporaryFolderAt folder(c.temporaryFolder ? dir.path().string() : dir / "none");
    sbf::convert::FloatSpill spill(c.memoryFrames);
    const std::vector<float> frames = ramp(10000);
    // Appends in pieces of 1234 frames: 10000 frames are 8 full pieces (9872 frames) and a last
    // piece of 128.
    for (std::size_t at = 0; at < frames.size(); at += 1234)
        ASSERT_TRUE(spill.append(std::span<const float>(frames).subspan(at, std::min<std::size_t>(1234, frames.size() - at))));
    EXPECT_EQ(spill.inFile(), c.expectFile);
    EXPECT_EQ(spill.size(), frames.size());
    std::vector<float> back;
    std::vector<float> piece(777);
    // Reads until read returns 0, keeping only the got frames of each piece: 10000 frames come
    // back as 12 full pieces of 777 and one of 676.
    while (const std::size_t got = spill.read(piece))
        back.insert(back.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    EXPECT_EQ(spill.error(), "");
    EXPECT_TRUE(back == frames);
}

// A 2^20 threshold keeps all 10000 frames in memory; 0 with a folder writes to the file from the
// first append; 5000 moves to the file part way through; 0 with no folder has no file to move to,
// so the frames stay in memory.
INSTANTIATE_TEST_SUITE_P(Places, FloatSpillTest,
                         testing::Values(SpillCase{"InMemory", 1u << 20, true, false},
                                         SpillCase{"FileFromTheStart", 0, true, true},
                                         SpillCase{"MovedHalfWay", 5000, true, true},
                                         SpillCase{"NoTemporaryFolder", 0, false, false}),
                         [](const testing::TestParamInfo<SpillCase>& param) { return std::string(param.param.name); });

} // namespace
