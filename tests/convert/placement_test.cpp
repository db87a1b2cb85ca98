// Converted sound going into an archive: the header the strict import would
// write, the bit-exact pass-through, replacing in place, matching the
// replaced sample, and cancelling.
#include "archive_insert.h"
#include "sample_audio.h"
#include "sample_header.h"
#include "temp_files.h"
#include "tone_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {

using sbf::convert::Placement;
using sbftest::Tone;

// Copies the block's bytes, so blocks from different archives or different moments can be compared
// by value.
std::vector<std::uint8_t> blockOf(const sbf::SbfArchive& archive, std::uint32_t index)
{
    const auto block = archive.sample(index)->block();
    return {block.begin(), block.end()};
}

// A canonical 16-bit mono WAV of a ramp, with trailing bytes after the data
// that the strict import carries into the block's fill.
sbftest::Bytes canonicalWav(std::uint32_t rate, std::size_t frames, bool trailer)
{
    // A 44-byte header, then two bytes per frame.
    sbftest::Bytes wav(44 + frames * 2);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(wav.data(), "RIFF", 4);
    // The RIFF size counts everything after the first 8 bytes; the trailer added later is not
    // included.
    put32(4, static_cast<std::uint32_t>(wav.size() - 8));
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    // The fmt chunk holds 16 bytes.
    put32(16, 16);
    // Written little-endian: format tag 1 in the low half, one channel in the high half.
    put32(20, 0x00010001);
    put32(24, rate);
    // The byte rate is rate × 2 bytes per mono 16-bit frame. For example, 22050 gives 44100.
    put32(28, rate * 2);
    // Block align 2 in the low half, 16 bits per sample in the high half.
    put32(32, 0x00100002);
    std::memcpy(wav.data() + 36, "data", 4);
    // The data size is frames × 2. For example, 3001 frames give 6002 bytes.
    put32(40, static_cast<std::uint32_t>(frames * 2));
    for (std::size_t i = 0; i < frames; ++i) {
        // A ramp rising by 97 per frame over a 60000-wide cycle, shifted down by 30000. For
        // example, frame 1 gives 97 − 30000 = −29903.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 97 % 60000 - 30000));
        // Each frame is stored low byte first.
        wav[44 + i * 2] = static_cast<std::uint8_t>(v);
        wav[45 + i * 2] = static_cast<std::uint8_t>(v >> 8);
    }
    if (trailer)
        wav.insert(wav.end(), {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'});
    return wav;
}

TEST(PassThrough, SixteenBitMonoAtItsOwnRateGivesTheStrictImportsBlock)
{
    // With bytes after the data, and cut short: the plain import keeps the
    // first as fill and zero-fills the second; conversion must do the same.
    for (const std::string_view variant : {"plain", "trailer", "cut"}) {
        // Both an unset rate and the file's own 22050 Hz must allow pass-through.
        for (const std::optional<std::uint32_t> rate : {std::optional<std::uint32_t>{}, std::optional(22050u)}) {
            sbftest::TempDir dir;
            const std::string path = dir / "voice.wav";
            sbftest::Bytes wav = canonicalWav(22050, 3001, variant == "trailer");
            if (variant == "cut")
                wav.resize(wav.size() - 1001);
            sbftest::writeFile(path, wav);
            sbf::SbfArchive strict;
            // The strict import into its own archive gives the reference block.
            ASSERT_GT(strict.addSample(0, path), 0);
            sbf::SbfArchive converted;
            const auto outcome = sbf::convert::importAudioFile(converted, 0, Placement::Insert, path,
                                                               {.sampleRate = rate});
            ASSERT_TRUE(outcome.ok()) << outcome.error;
            EXPECT_TRUE(outcome.conversion.audio.passThrough);
            // The two blocks must match byte for byte.
            EXPECT_EQ(blockOf(converted, 0), blockOf(strict, 0)) << variant;
        }
    }
}

TEST(PassThrough, NotWhenGainOrAnotherRateIsAsked)
{
    sbftest::TempDir dir;
    const std::string path = dir / "voice.wav";
    sbftest::writeFile(path, canonicalWav(22050, 3000, false));
    for (const sbf::convert::ConvertOptions options :
         {sbf::convert::ConvertOptions{.sampleRate = 11025u}, sbf::convert::ConvertOptions{.loudness = -20.0}}) {
        const auto outcome = sbf::convert::convertFile(path, options);
        ASSERT_TRUE(outcome.ok()) << outcome.error;
        EXPECT_FALSE(outcome.audio.passThrough);
        EXPECT_FALSE(outcome.audio.frames.empty());
    }
}

TEST(Insert, ConvertedSampleHasTheStrictImportsHeader)
{
    sbftest::TempDir dir;
    const std::string path = dir / "tone.flac";
    ASSERT_TRUE(sbftest::writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                                   Tone{.seconds = 0.5, .sampleRate = 44100, .channels = 2}));
    sbf::SbfArchive archive;
    // Half a second of 44.1 kHz stereo FLAC, converted to 22050 Hz.
    const auto outcome = sbf::convert::importAudioFile(archive, 0, Placement::Insert, path, {.sampleRate = 22050u});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    // 0.5 s at 22050 Hz is 11025 frames of 2 bytes each, 22050 bytes.
    EXPECT_EQ(outcome.dataLength, 11025 * 2);
    const auto header = sbf::SampleHeader::parse(archive.sample(0)->block().first<sbf::kSampleHeaderSize>());
    EXPECT_EQ(header.format.formatTag, 1);
    EXPECT_EQ(header.format.channels, 1);
    EXPECT_EQ(header.format.sampleRate, 22050u);
    // 22050 Hz × 1 channel × 2 bytes gives a byte rate of 44100.
    EXPECT_EQ(header.format.byteRate, 44100u);
    EXPECT_EQ(header.format.blockAlign, 2);
    EXPECT_EQ(header.format.bitsPerSample, 16);
    EXPECT_EQ(header.size, 22050u);
    EXPECT_EQ(archive.getType(0), "DATA");
}

class ReplaceTest : public ::testing::Test {
protected:
    // Each tone is appended at the current count, so a, b and c land at indices 0, 1 and 2.
    void SetUp() override
    {
        // Three samples: a quiet 11025 Hz tone between two others.
        for (const auto& [name, tone] : {std::pair{"a.wav", Tone{.amplitude = 0.3, .seconds = 0.3, .sampleRate = 22050}},
                                         std::pair{"b.wav", Tone{.frequency = 330.0, .amplitude = 0.05, .seconds = 1.5,
                                                                 .sampleRate = 11025}},
                                         std::pair{"c.wav", Tone{.amplitude = 0.3, .seconds = 0.3, .sampleRate = 22050}}}) {
            // Every tone is forced to one channel before it is written.
            Tone mono = tone;
            mono.channels = 1;
            ASSERT_TRUE(sbftest::writeTone(dir / name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, mono));
            ASSERT_GT(archive.addSample(archive.getSampleCount(), dir / name), 0);
        }
        // A snapshot of all three blocks, which the tests compare against.
        for (std::uint32_t i = 0; i < 3; ++i)
            before.push_back(blockOf(archive, i));
    }

    // Declared before the archive, so the folder is destroyed after it.
    sbftest::TempDir dir;
    sbf::SbfArchive archive;
    std::vector<std::vector<std::uint8_t>> before;
};

TEST_F(ReplaceTest, MatchingRateAndLoudnessOfTheReplacedSample)
{
    const std::string path = dir / "line.flac";
    ASSERT_TRUE(sbftest::writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                                   Tone{.frequency = 440.0, .amplitude = 0.6, .seconds = 1.0, .sampleRate = 48000}));
    // The rate and loudness of sample 1 become the targets, so the new sound matches the one it
    // replaces.
    const auto rate = sbf::convert::sampleRate(archive, 1);
    const auto loudness = sbf::convert::sampleLoudness(archive, 1);
    // b was written at 11025 Hz.
    ASSERT_EQ(rate, 11025u);
    ASSERT_TRUE(loudness.has_value());
    const auto outcome =
        sbf::convert::importAudioFile(archive, 1, Placement::Replace, path, {.sampleRate = rate, .loudness = loudness});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    ASSERT_EQ(archive.getSampleCount(), 3u);
    EXPECT_EQ(blockOf(archive, 0), before[0]);
    EXPECT_EQ(blockOf(archive, 2), before[2]);
    EXPECT_EQ(sbf::convert::sampleRate(archive, 1), 11025u);
    EXPECT_NEAR(sbf::convert::sampleLoudness(archive, 1).value_or(0.0), *loudness, 0.5);
    const auto frames = sbf::convert::sampleFrames(archive, 1);
    ASSERT_TRUE(frames.has_value());
    // One second of 48 kHz source converted to 11025 Hz gives 11025 frames.
    EXPECT_EQ(frames->size(), 11025u);
    // Pitch must stay at 440 Hz within 1%.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(sbftest::middle(*frames), 11025), 440.0, 4.4);
}

TEST_F(ReplaceTest, RefusedOrCancelledLeavesEverySampleAsItWas)
{
    const std::string good = dir / "line.ogg";
    ASSERT_TRUE(sbftest::writeTone(good, SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tone{.seconds = 1.0}));
    const std::string junk = dir / "junk.flac";
    // 5000 copies of one byte, which no sound format accepts.
    sbftest::writeFile(junk, sbftest::Bytes(5000, 0x5A));

    const auto refused = sbf::convert::importAudioFile(archive, 1, Placement::Replace, junk, {});
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error.empty());

    int calls = 0;
    // The progress callback returns true on its first call and false on its second, so the replace
    // is cancelled after conversion has begun.
    const auto stopped = sbf::convert::importAudioFile(archive, 1, Placement::Replace, good, {.sampleRate = 22050u},
                                                       [&](double) { return ++calls < 2; });
    EXPECT_TRUE(stopped.cancelled());
    EXPECT_FALSE(stopped.ok());

    // Index 3 is one past the last of the three samples.
    const auto outOfRange = sbf::convert::importAudioFile(archive, 3, Placement::Replace, good, {});
    EXPECT_FALSE(outOfRange.ok());

    // After all three failed tries there are still three samples, each with its old bytes.
    ASSERT_EQ(archive.getSampleCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(blockOf(archive, i), before[i]) << "sample " << i;
}

} // namespace
