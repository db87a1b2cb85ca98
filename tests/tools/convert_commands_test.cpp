// --convert through the built sbftool: what check says, what add, replace
// and create put in the archive, and that one bad file saves nothing.
#include "fixtures.h"
#include "sanitized.h"
#include "sample_audio.h"
#include "sbf_archive.h"
#include "tone_files.h"
#include "tool_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <memory>

namespace tooltest {
namespace {

using sbftest::Tone;
using testing::HasSubstr;

// Each test gets a fresh folder holding s0.wav, s1.wav, a stereo 24-bit FLAC line.flac and
// game.sbf made from the two voices; original keeps the archive's bytes, so a test can prove that
// nothing was saved.
class ConvertTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sbftest::writeTwoVoices(dir.path().string()));
        ASSERT_TRUE(sbftest::writeTone(dir / "line.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                                       Tone{.amplitude = 0.6, .seconds = 1.0, .sampleRate = 48000, .channels = 2}));
        const RunResult made = runTool({"create", archive, dir / "s0.wav", dir / "s1.wav"});
        ASSERT_EQ(made.status, 0) << made.err;
        original = readFile(archive);
    }

    std::unique_ptr<sbf::SbfArchive> load() const
    {
        auto loaded = std::make_unique<sbf::SbfArchive>();
        // loadFile gives -1 on success; EXPECT reports a failed load but still hands back the
        // archive.
        EXPECT_EQ(loaded->loadFile(archive), -1);
        return loaded;
    }

    // dir must be declared before archive, whose initializer builds its path from dir.
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    Bytes original;
};

TEST_F(ConvertTest, CheckSaysWhatConversionWouldDo)
{
    // Tone's defaults make f.wav a stereo 440 Hz tone, here at 44100 Hz in float.
    ASSERT_TRUE(sbftest::writeTone(dir / "f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, Tone{.sampleRate = 44100}));
    // 3000 bytes of one repeated value, which is not a sound file of any kind.
    writeFile(dir / "noise.ogg", Bytes(3000, 0xA5));
    const RunResult r = runTool({"check", dir / "line.flac", dir / "s1.wav", dir / "f.wav", dir / "noise.ogg",
                                 dir / "missing.mp3", "--convert"});
    // Status 1 because noise.ogg and missing.mp3 fail, while the readable files are still
    // reported.
    EXPECT_EQ(r.status, 1);
    // Each file is reported as its source format, then what conversion gives: mono 16-bit at the
    // file's own rate unless --rate is given; the noise line ends at the colon, so the library's
    // reason is not pinned.
    const std::vector<std::string> lines = {
        dir / "line.flac" + ": 48000 Hz stereo 24-bit FLAC -> 48000 Hz mono 16-bit",
        dir / "s1.wav" + ": 11025 Hz mono 16-bit WAV -> 11025 Hz mono 16-bit",
        dir / "f.wav" + ": 44100 Hz stereo 32-bit float WAV -> 44100 Hz mono 16-bit",
        dir / "noise.ogg" + ": Error Importing Sample: ",
        dir / "missing.mp3" + ": Error Importing Sample: No such file or directory"};
    for (const std::string& line : lines)
        EXPECT_THAT(r.out, HasSubstr(line));

    // --convert before the file is accepted as well, and with only a good file the status is 0.
    const RunResult rate = runTool({"check", "--convert", "--rate", "22050", dir / "line.flac"});
    EXPECT_EQ(rate.status, 0);
    EXPECT_EQ(rate.out, dir / "line.flac" + ": 48000 Hz stereo 24-bit FLAC -> 22050 Hz mono 16-bit\n");
}

TEST_F(ConvertTest, AddConvertsWhereTheStrictImportRefuses)
{
    // Without --convert, the stereo 24-bit FLAC is refused and the archive keeps its bytes.
    const RunResult strict = runTool({"add", archive, dir / "line.flac"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr("Unsupported sample format. Ensure 16bit Mono RIFF."));
    EXPECT_EQ(readFile(archive), original);

    // --at 1 places the new sample between the two existing ones, giving three samples.
    const RunResult r = runTool({"add", archive, dir / "line.flac", "--convert", "--rate=22050", "--at", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto loadedResult = load();
    const sbf::SbfArchive& result = *loadedResult;
    ASSERT_EQ(result.getSampleCount(), 3u);
    // One second at 22050 Hz in mono 16-bit is 44100 bytes.
    EXPECT_EQ(result.getSampleSize(1), 22050u * 2);
    EXPECT_EQ(sbf::convert::sampleRate(result, 1), 22050u);
    const auto frames = sbf::convert::sampleFrames(result, 1);
    ASSERT_TRUE(frames.has_value());
    // The pitch must survive resampling to within 1%, 4.4 Hz of 440, measured over the middle 60%.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(sbftest::middle(*frames), 22050), 440.0, 4.4);
}

TEST_F(ConvertTest, EveryRefusalIsReportedAndNothingSaved)
{
    writeFile(dir / "noise.flac", Bytes(5000, 0x3C));
    writeFile(dir / "empty.ogg", {});
    // A folder named like a sound file is a third kind of bad input.
    std::filesystem::create_directory(dir / "folder.wav");
    const RunResult r = runTool({"add", archive, dir / "noise.flac", dir / "line.flac", dir / "empty.ogg",
                                 dir / "folder.wav", "--convert"});
    EXPECT_EQ(r.status, 1);
    // Each of the three bad inputs is named, and the good line.flac is not mentioned, since
    // nothing was saved.
    for (const char* name : {"noise.flac", "empty.ogg", "folder.wav"})
        EXPECT_THAT(r.err, HasSubstr("sbftool: Error Importing Sample: " + dir / name + ": "));
    EXPECT_THAT(r.err, testing::Not(HasSubstr("line.flac")));
    EXPECT_EQ(readFile(archive), original);
    // The listing holds exactly the files this test made, so no temporary file was left behind.
    EXPECT_EQ(listFolder(dir.path().string()),
              (std::vector<std::string>{"empty.ogg", "folder.wav", "game.sbf", "line.flac", "noise.flac", "s0.wav",
                                        "s1.wav"}));
}

TEST_F(ConvertTest, ReplaceMatchesTheReplacedSamplesRateAndLoudness)
{
    const auto loadedBefore = load();
    const sbf::SbfArchive& before = *loadedBefore;
    // Sample 1 is s1.wav, the quiet 11025 Hz voice, whose loudness the replacement must match.
    const auto loudness = sbf::convert::sampleLoudness(before, 1);
    ASSERT_TRUE(loudness.has_value());
    const RunResult r =
        runTool({"replace", archive, "1", dir / "line.flac", "--convert", "--rate", "match", "--loudness", "match"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto loadedAfter = load();
    const sbf::SbfArchive& after = *loadedAfter;
    ASSERT_EQ(after.getSampleCount(), 2u);
    EXPECT_EQ(sbf::convert::sampleRate(after, 1), 11025u);
    // One second of line.flac at 11025 Hz in mono 16-bit is 22050 bytes.
    EXPECT_EQ(after.getSampleSize(1), 11025u * 2);
    EXPECT_NEAR(sbf::convert::sampleLoudness(after, 1).value_or(0.0), *loudness, 0.5);
    // Sample 0 must come through byte for byte unchanged.
    const auto first = after.sample(0)->block();
    const auto kept = before.sample(0)->block();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), kept.begin(), kept.end()));
}

// A declared rate no conversion reaches is refused; 0 Hz as 1 Hz is, as
// pack refuses both, rather than quietly keeping the file's own rate.
TEST_F(ConvertTest, ReplaceRefusesToMatchAnImpossibleRate)
{
    // The test treats the 4 bytes that start 4 bytes past sample 1's offset as its rate, read from
    // a freshly loaded archive.
    const std::size_t rateAt = load()->getSampleOffset(1) + 4;
    for (const std::uint8_t rate : {std::uint8_t{0}, std::uint8_t{1}}) {
        Bytes bytes = original;
        // Zeroes all 4 bytes, then sets the low byte, giving a rate of exactly 0 or 1 in
        // little-endian order.
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(rateAt), 4, std::uint8_t{0});
        bytes[rateAt] = rate;
        writeFile(archive, bytes);
        const RunResult r = runTool({"replace", archive, "1", dir / "line.flac", "--convert", "--rate", "match"});
        // int{rate} makes a failure print the number rather than a character.
        EXPECT_EQ(r.status, 1) << int{rate};
        EXPECT_THAT(r.err, HasSubstr("The sample rate " + std::to_string(rate) + " Hz is out of range."));
        // The refused replace leaves the archive exactly as the test wrote it.
        EXPECT_EQ(readFile(archive), bytes);
    }
}

TEST_F(ConvertTest, LoudnessTargetAndPassThrough)
{
    const RunResult loud = runTool({"add", archive, dir / "line.flac", "--convert", "--loudness", "-16"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    // The added sample is index 2, after s0 and s1, and must land within 0.5 of -16.
    EXPECT_NEAR(sbf::convert::sampleLoudness(*load(), 2).value_or(0.0), -16.0, 0.5);

    // A 16-bit mono WAV file goes in exactly as the strict import takes it.
    const std::string strict = dir / "strict.sbf";
    const std::string converted = dir / "converted.sbf";
    ASSERT_EQ(runTool({"create", strict, dir / "s1.wav"}).status, 0);
    ASSERT_EQ(runTool({"create", converted, dir / "s1.wav", "--convert"}).status, 0);
    // Byte-identical archives show that --convert left the file untouched.
    EXPECT_EQ(readFile(converted), readFile(strict));
}

// A long take is converted a chunk at a time and its 16-bit frames go
// straight into the new block: six minutes of stereo fit in far less memory
// than their float audio would take, loudness gain and all.
TEST_F(ConvertTest, ALongTakeConvertsInLittleMoreThanItsOutput)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#else
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint32_t kSeconds = 360;
    // One second of 48 kHz stereo 16-bit is 192000 bytes; the file repeats it 360 times instead of
    // holding six minutes in the test's memory.
    Bytes second(kRate * 4);
    for (std::uint32_t i = 0; i < kRate; ++i) {
        // The left channel peaks at 9000, and the right carries the same wave inverted at half the
        // level.
        const auto v = static_cast<std::int16_t>(std::lround(std::sin(i * 2.0 * M_PI * 440.0 / kRate) * 9000.0));
        const auto left = static_cast<std::uint16_t>(v);
        const auto right = static_cast<std::uint16_t>(-v / 2);
        // Each value is stored low byte first, as 16-bit WAV samples are.
        second[i * 4 + 0] = static_cast<std::uint8_t>(left);
        second[i * 4 + 1] = static_cast<std::uint8_t>(left >> 8);
        second[i * 4 + 2] = static_cast<std::uint8_t>(right);
        second[i * 4 + 3] = static_cast<std::uint8_t>(right >> 8);
    }
    // The float audio alone would be 66 MiB, the 16-bit result 33 MiB.
    Bytes wav = canonicalWav(second, WavFormat{.channels = 2, .sampleRate = kRate});
    // 192000 × 360 is 69,120,000 bytes of data, which fits in 32 bits.
    const std::uint32_t data = static_cast<std::uint32_t>(second.size()) * kSeconds;
    // Patches the RIFF size at byte 4 (36 + data) and the data size at byte 40, as in a 44-byte
    // canonical header, low byte first, so the header declares all 360 seconds.
    for (const auto& [at, value] : {std::pair{4u, 36 + data}, std::pair{40u, data}})
        for (unsigned b = 0; b < 4; ++b)
            wav[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
    {
        std::ofstream out(dir / "long.wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        // The header was written with the first second, so 359 more follow.
        for (std::uint32_t s = 1; s < kSeconds; ++s)
            out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
    }
    RunOptions options;
    // A 96 MiB cap on address space: holding the 66 MiB of float audio alongside the 33 MiB of
    // output would exceed it.
    options.addressSpaceLimit = 96ull << 20;
    const RunResult r =
        runTool({"add", archive, dir / "long.wav", "--convert", "--rate", "44100", "--loudness", "-16"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto after = load();
    ASSERT_EQ(after->getSampleCount(), 3u);
    // 44100 Hz × 360 s × 2 bytes is 31,752,000 bytes.
    EXPECT_EQ(after->getSampleSize(2), 44100u * kSeconds * 2);
#endif
}

TEST_F(ConvertTest, CreateTakesEverySoundFileInAFolder)
{
    const std::string folder = dir / "lines";
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(sbftest::writeTone(folder + "/Line 10.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tone{.seconds = 0.5}));
    ASSERT_TRUE(sbftest::writeTone(folder + "/Line 2.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                   Tone{.seconds = 0.25, .sampleRate = 22050}));
    // A file that is not sound is passed over, so two samples result from three files.
    writeFile(folder + "/notes.txt", Bytes(10, 'x'));
    const std::string out = dir / "new.sbf";
    const RunResult r = runTool({"create", out, folder, "--convert"});
    ASSERT_EQ(r.status, 0) << r.err;
    sbf::SbfArchive created;
    ASSERT_EQ(created.loadFile(out), -1);
    ASSERT_EQ(created.getSampleCount(), 2u);
    EXPECT_EQ(sbf::convert::sampleRate(created, 0), 22050u);
    EXPECT_EQ(sbf::convert::sampleRate(created, 1), 48000u);
}

struct UsageCase {
    const char* name;
    // args[0] is the command; the test puts the archive after it, and FLAC and OUT stand for paths
    // filled in by the test.
    std::vector<std::string> args; // after the archive
    const char* message;
};

// Built on ConvertTest, so the archive and line.flac exist for each case.
class ConvertUsageTest : public ConvertTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(ConvertUsageTest, RefusedBeforeAnythingIsRead)
{
    std::vector<std::string> args = {GetParam().args[0], archive};
    args.insert(args.end(), GetParam().args.begin() + 1, GetParam().args.end());
    for (std::string& a : args)
        if (a == "FLAC")
            a = dir / "line.flac";
        else if (a == "OUT")
            a = dir / "out.sbf";
    const RunResult r = runTool(args);
    // Status 2 for a usage error; the archive must keep its bytes and out.sbf must not appear.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_EQ(readFile(archive), original);
    EXPECT_FALSE(fileExists(dir / "out.sbf"));
}

// The last argument names each instance after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Options, ConvertUsageTest,
    testing::Values(
        UsageCase{"RateMatchOnAdd", {"add", "FLAC", "--convert", "--rate", "match"}, "--rate match works only"},
        UsageCase{"LoudnessMatchOnAdd", {"add", "FLAC", "--convert", "--loudness", "match"}, "works only with replace"},
        UsageCase{"RateTooLow", {"add", "FLAC", "--convert", "--rate", "5"}, "--rate needs keep, match or a rate"},
        UsageCase{"RateNotANumber", {"add", "FLAC", "--convert", "--rate=fast"}, "--rate needs"},
        UsageCase{"LoudnessAboveZero", {"add", "FLAC", "--convert", "--loudness", "3"}, "--loudness needs"},
        UsageCase{"LoudnessMissing", {"add", "FLAC", "--convert", "--loudness"}, "needs a value"},
        UsageCase{"RateWithoutConvert", {"add", "FLAC", "--rate", "22050"}, "go with --convert"},
        UsageCase{"RateTwice", {"replace", "0", "FLAC", "--convert", "--rate", "8000", "--rate", "keep"},
                  "given twice"},
        // pack takes DIR first; the archive standing there is never read.
        UsageCase{"RateMatchOnPackWithoutConvert", {"pack", "OUT", "--rate", "match"}, "go with --convert"},
        UsageCase{"LoudnessOnPackNotALevel", {"pack", "OUT", "--convert", "--loudness", "loud"}, "--loudness needs"},
        UsageCase{"RateOnPackTooHigh", {"pack", "OUT", "--convert", "--rate=999999"}, "--rate needs"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace tooltest
