// Converted audio is judged by its sound: rate, pitch, length and level of
// tones written in code through libsndfile in every format it can write here.
#include "conversion.h"
#include "loudness.h"
#include "temp_files.h"
#include "tone_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using sbf::convert::ConvertOptions;
using sbf::convert::ConvertOutcome;
using sbftest::Tone;

// One format under test: the name suffix, a file name with the matching extension, the libsndfile
// format bits, whether the length must be exact, and the expected description.
struct FormatCase {
    const char* name;
    const char* file;
    int format;
    bool exactLength;
    std::string_view expectedDescription; // of a 48 kHz stereo tone
};

// Lossy codecs pad the start and end of a stream; a few codec frames at most.
constexpr std::ptrdiff_t kCodecPadding = 4096;

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, ToneKeepsRatePitchLengthAndLevel)
{
    const FormatCase& c = GetParam();
    // The case is skipped, not failed, where this libsndfile build cannot write the format in 48
    // kHz stereo.
    if (!sbftest::canWrite(c.format, 2, 48000))
        GTEST_SKIP() << "this libsndfile cannot write " << c.name;
    sbftest::TempDir dir;
    // One second at 48 kHz is 48000 frames, which exact-length formats must return exactly.
    const Tone tone{.frequency = 440.0, .amplitude = 0.5, .seconds = 1.0, .sampleRate = 48000, .channels = 2};
    const std::string path = dir / c.file;
    ASSERT_TRUE(sbftest::writeTone(path, c.format, tone));

    // No options are given: the rate stays 48000, and the stereo tone must come back as 48000
    // single-channel frames.
    const ConvertOutcome outcome = sbf::convert::convertFile(path, {});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto& audio = outcome.audio;
    EXPECT_EQ(sbf::convert::describe(audio.source), c.expectedDescription);
    // Every case here is stereo, so none may pass through unchanged.
    EXPECT_FALSE(audio.passThrough);
    EXPECT_EQ(audio.sampleRate, 48000u);
    const auto length = static_cast<std::ptrdiff_t>(audio.frames.size());
    if (c.exactLength)
        EXPECT_EQ(length, 48000);
    else
        EXPECT_LE(std::abs(length - 48000), kCodecPadding);

    const auto body = sbftest::middle(audio.frames);
    // A tolerance of 4.4 Hz is 1% of 440.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(body, 48000), 440.0, 4.4);
    // With the two channels made one, the level must still be within 0.5 dB of a 0.5-amplitude
    // sine.
    EXPECT_NEAR(sbftest::rmsDb(body), sbftest::sineRmsDb(0.5), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        FormatCase{"Wav24", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true, "48000 Hz stereo 24-bit WAV"},
        FormatCase{"WavFloat", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, "48000 Hz stereo 32-bit float WAV"},
        FormatCase{"WavDouble", "tone.wav", SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE, true,
                   "48000 Hz stereo 64-bit float WAV"},
        FormatCase{"Wav8", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, true, "48000 Hz stereo 8-bit WAV"},
        FormatCase{"WavUlaw", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, true, "48000 Hz stereo u-law WAV"},
        FormatCase{"Aiff16", "tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, "48000 Hz stereo 16-bit AIFF"},
        FormatCase{"Flac24", "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true, "48000 Hz stereo 24-bit FLAC"},
        FormatCase{"OggVorbis", "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, "48000 Hz stereo Ogg Vorbis"},
        FormatCase{"OggOpus", "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false, "48000 Hz stereo Ogg Opus"},
        FormatCase{"Mp3", "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false, "48000 Hz stereo MP3"}),
    [](const auto& test) { return std::string(test.param.name); });

// Writes the interleaved frames as in.wav in the given format, rate and channel count, then
// converts them. A failed write throws so the test stops.
ConvertOutcome convertWritten(const sbftest::TempDir& dir, int format, int channels, int rate,
                              const std::vector<float>& frames, const ConvertOptions& options = {})
{
    const std::string path = dir / "in.wav";
    if (!sbftest::writeSound(path, format, rate, channels, frames))
        throw std::runtime_error("cannot write the fixture");
    return sbf::convert::convertFile(path, options);
}

TEST(Downmix, OppositePhaseChannelsCancelToSilence)
{
    sbftest::TempDir dir;
    // Opposite-phase channels sum to nothing, so the downmix must be exactly zero.
    const Tone tone{.amplitude = 0.8, .seconds = 0.5, .sampleRate = 44100, .channels = 2, .oppositePhase = true};
    const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, sbftest::toneFrames(tone));
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    // 0.5 s at 44100 Hz is 22050 frames.
    EXPECT_EQ(outcome.audio.frames.size(), 22050u);
    EXPECT_TRUE(std::all_of(outcome.audio.frames.begin(), outcome.audio.frames.end(), [](auto v) { return v == 0; }));
    // All-zero output must get no dither added.
    EXPECT_FALSE(outcome.audio.dithered);
}

TEST(Resample, HalvingTheRateKeepsOneKilohertzAndRemovesFifteen)
{
    sbftest::TempDir dir;
    // 15 kHz lies above 11025 Hz, the highest frequency the halved rate can hold.
    const Tone tone{.frequency = 1000.0, .amplitude = 0.25, .seconds = 1.0, .sampleRate = 44100, .channels = 1,
                    .secondFrequency = 15000.0};
    const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, sbftest::toneFrames(tone),
                                        {.sampleRate = 22050u});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto& audio = outcome.audio;
    EXPECT_TRUE(audio.resampled);
    EXPECT_EQ(audio.sampleRate, 22050u);
    // One second at 22050 Hz is 22050 frames.
    EXPECT_EQ(audio.frames.size(), 22050u);
    const auto body = sbftest::middle(audio.frames);
    // 20·log10(0.25) ≈ −12.04 dB is the 1 kHz component's own level, which must hold within 0.5
    // dB.
    EXPECT_NEAR(sbftest::toneLevelDb(body, 22050, 1000.0), 20.0 * std::log10(0.25), 0.5);
    // Left in, 15 kHz would fold down to 22050 - 15000 = 7050 Hz.
    EXPECT_LT(sbftest::toneLevelDb(body, 22050, 7050.0), -80.0);
    // With the 15 kHz part gone, zero crossings follow 1 kHz alone, within 1%.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(body, 22050), 1000.0, 10.0);
}

TEST(Resample, RaisingTheRateKeepsPitchAndDuration)
{
    sbftest::TempDir dir;
    // 0.8 s at 11025 Hz is 8820 frames. At 48000 Hz the same duration is 0.8 × 48000 = 38400
    // frames.
    const Tone tone{.frequency = 300.0, .amplitude = 0.5, .seconds = 0.8, .sampleRate = 11025, .channels = 1};
    const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 11025, sbftest::toneFrames(tone),
                                        {.sampleRate = 48000u});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.audio.frames.size(), 38400u);
    // Pitch must stay at 300 Hz within 1% after the rate change.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(sbftest::middle(outcome.audio.frames), 48000), 300.0, 3.0);
}

// Frames whose values are already 16-bit steps must come through unchanged;
// only where a conversion leaves values between the steps is dither added.
struct DitherCase {
    const char* name;
    int format;
    double step;       // the source's quantum, as a fraction of full scale
    // True when the source holds values finer than 16-bit steps.
    bool expectDither;
};

class DitherTest : public ::testing::TestWithParam<DitherCase> {};

TEST_P(DitherTest, DithersOnlyWhereBitsAreDropped)
{
    const DitherCase& c = GetParam();
    sbftest::TempDir dir;
    // A ramp through the source's own steps, the same in both channels.
    std::vector<float> frames;
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) {
        // Each value is sin(i·0.01)·0.7 rounded to a whole number of the source's steps, so the
        // format stores it exactly. For example, with step 1/128, 0.7 becomes round(89.6)/128 =
        // 90/128.
        const double v = std::round(std::sin(i * 0.01) * 0.7 / c.step) * c.step;
        values.push_back(v);
        frames.push_back(static_cast<float>(v));
        // Both channels get the same value, so the one-channel result must equal values frame for
        // frame.
        frames.push_back(static_cast<float>(v));
    }
    const auto outcome = convertWritten(dir, c.format, 2, 22050, frames);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto& out = outcome.audio.frames;
    ASSERT_EQ(out.size(), values.size());
    EXPECT_EQ(outcome.audio.dithered, c.expectDither);
    int differentFromRounding = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The expected value in 16-bit units. For example, 90/128 × 32768 = 23040.
        const double exact = values[i] * 32768.0;
        // No frame may stray more than 1.5 units from the exact value, dithered or not.
        ASSERT_LE(std::abs(out[i] - exact), 1.5) << "frame " << i;
        // Counts frames that differ from plain round-to-nearest; the comparison adds 0 or 1.
        differentFromRounding += out[i] != static_cast<std::int16_t>(std::nearbyint(exact));
    }
    if (c.expectDither)
        EXPECT_GT(differentFromRounding, 100);
    else
        EXPECT_EQ(differentFromRounding, 0);
}

// Pcm24On16BitSteps shows the choice rests on the values, not the file's width: a 24-bit file
// whose values all sit on 16-bit steps must not be dithered.
INSTANTIATE_TEST_SUITE_P(
    Widths, DitherTest,
    ::testing::Values(DitherCase{"Pcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1.0 / 128, false},
                      DitherCase{"Pcm16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 32768, false},
                      DitherCase{"Pcm24On16BitSteps", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 32768, false},
                      DitherCase{"Pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 8388608, true},
                      DitherCase{"Float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.0 / 8388608, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Loudness, GainBringsTheSoundToTheTarget)
{
    sbftest::TempDir dir;
    // The same 0.1-amplitude tone is converted to each target, and each result must land within
    // 0.5 of its target.
    for (const double target : {-30.0, -23.0, -16.0}) {
        const Tone tone{.frequency = 997.0, .amplitude = 0.1, .seconds = 2.0, .sampleRate = 48000, .channels = 2};
        const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000,
                                            sbftest::toneFrames(tone), {.loudness = target});
        ASSERT_TRUE(outcome.ok()) << outcome.error;
        // None of these targets may set off the clip guard for this tone.
        EXPECT_FALSE(outcome.audio.clipGuarded);
        // The 16-bit result is measured again with the converter's own meter.
        const auto measured = sbf::convert::integratedLoudness(std::span<const std::int16_t>(outcome.audio.frames),
                                                               48000);
        ASSERT_TRUE(measured.has_value());
        EXPECT_NEAR(*measured, target, 0.5) << "target " << target;
    }
}

TEST(Loudness, ShortSoundsAreMeasuredToo)
{
    // 100 ms: shorter than one gating block.
    sbftest::TempDir dir;
    // 0.1 s at 22050 Hz is 2205 frames.
    const Tone tone{.frequency = 500.0, .amplitude = 0.05, .seconds = 0.1, .sampleRate = 22050, .channels = 1};
    const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, sbftest::toneFrames(tone),
                                        {.loudness = -18.0});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto measured =
        sbf::convert::integratedLoudness(std::span<const std::int16_t>(outcome.audio.frames), 22050);
    ASSERT_TRUE(measured.has_value());
    EXPECT_NEAR(*measured, -18.0, 0.5);
}

TEST(Loudness, SilenceGetsNoGainAndSaysSo)
{
    sbftest::TempDir dir;
    // 8000 zero frames, one second of mono sound at 8000 Hz.
    const std::vector<float> silence(8000, 0.0f);
    const auto outcome = convertWritten(dir, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, silence, {.loudness = -16.0});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    // Silence has no measurable loudness. So none is recorded, the frames stay zero, and the gain
    // note must still say something.
    EXPECT_FALSE(outcome.audio.measuredLoudness.has_value());
    EXPECT_FALSE(sbf::convert::gainNote(outcome.audio).empty());
    EXPECT_TRUE(std::all_of(outcome.audio.frames.begin(), outcome.audio.frames.end(), [](auto v) { return v == 0; }));
}

// Two ways to exceed full scale: a loudness gain on a half-scale 16-bit tone, or a float tone at
// twice full scale with no loudness target.
struct ClipCase {
    const char* name;
    int format;
    double amplitude;
    std::optional<double> loudness;
};

class ClipGuardTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipGuardTest, LimitsTheGainSoThePeakFitsAndSaysSo)
{
    const ClipCase& c = GetParam();
    sbftest::TempDir dir;
    const Tone tone{.frequency = 220.0, .amplitude = c.amplitude, .seconds = 1.0, .sampleRate = 44100, .channels = 1};
    const auto outcome =
        convertWritten(dir, c.format, 1, 44100, sbftest::toneFrames(tone), {.loudness = c.loudness});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto& audio = outcome.audio;
    EXPECT_TRUE(audio.clipGuarded);
    // The note must name 0 dBFS, the level the peak is held to.
    EXPECT_NE(sbf::convert::gainNote(audio).find("0 dBFS"), std::string::npos);
    // No flat tops: a clipped sine would sit at full scale for many frames.
    const auto [low, high] = std::minmax_element(audio.frames.begin(), audio.frames.end());
    // Both peaks must come within 67 units of full scale, so the guard lowers the gain only as far
    // as needed.
    EXPECT_GE(*high, 32700);
    EXPECT_LE(*low, -32700);
    std::size_t run = 0;
    std::size_t longestRun = 0;
    for (const std::int16_t v : audio.frames) {
        // Counts consecutive frames at or next to full scale. A clipped sine would stay there
        // across its flat tops.
        run = (v >= 32766 || v <= -32767) ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    // Fewer than three such frames in a row.
    EXPECT_LT(longestRun, 3u);
    // Pitch must stay at 220 Hz within 1%.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(audio.frames, 44100), 220.0, 2.2);
}

INSTANTIATE_TEST_SUITE_P(
    Overshoots, ClipGuardTest,
    ::testing::Values(ClipCase{"LoudnessGain", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5, 0.0},
                      ClipCase{"FloatAboveFullScale", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2.0, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
