// pack --convert through the built sbftool: a file edited into another
// format comes back as the archive's 16-bit mono, matched to the sample it
// replaces, while every untouched sample keeps its block byte for byte.
#include "fixtures.h"
#include "pcm_format.h"
#include "sample_audio.h"
#include "sbf_archive.h"
#include "tone_files.h"
#include "tool_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace tooltest {
namespace {

using sbftest::Tone;
using testing::HasSubstr;

// Loads an archive for inspection; the test takes -1 from loadFile as success and reports the path
// otherwise, but still returns the object.
std::unique_ptr<sbf::SbfArchive> loadArchive(const std::string& path)
{
    auto archive = std::make_unique<sbf::SbfArchive>();
    EXPECT_EQ(archive->loadFile(path), -1) << path;
    return archive;
}

bool sameBlock(const sbf::SbfArchive& a, std::uint32_t i, const sbf::SbfArchive& b, std::uint32_t j)
{
    const auto x = a.sample(i)->block();
    const auto y = b.sample(j)->block();
    // The four-iterator std::equal also compares lengths, so a block that is a prefix of the other
    // counts as different.
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The manifest as a version without the loudness column wrote it.
std::string withoutLoudness(const std::string& manifest)
{
    std::istringstream in(manifest);
    std::string result;
    for (std::string line; std::getline(in, line);) {
        // Nine columns have eight tabs; erasing from the last tab drops the final, loudness
        // column, while lines with any other tab count pass unchanged.
        if (std::count(line.begin(), line.end(), '\t') == 8)
            line.erase(line.rfind('\t'));
        // getline drops the newline, so it is put back, and the result ends with one even if the
        // input did not.
        result += line + '\n';
    }
    return result;
}

class PackConvertTest : public testing::Test {
protected:
    // Builds game.sbf from two created samples, 7 junk bytes and a hand-made block, unpacks it
    // into folder and keeps the parsed archive in original for byte comparisons.
    void SetUp() override
    {
        // A loud voice at 22050 Hz and a quiet one at 11025 Hz, then a block
        // no import makes (tag, chunk fields and fill of its own) behind junk.
        ASSERT_TRUE(sbftest::writeTwoVoices(dir.path().string()));
        const std::string clean = dir / "clean.sbf";
        const RunResult made = runTool({"create", clean, dir / "s0.wav", dir / "s1.wav"});
        ASSERT_EQ(made.status, 0) << made.err;
        sbftest::HeaderFields odd;
        odd.chunkCode = "JUNK";
        odd.chunkLength = 0xDEADBEEF;
        odd.chunkWord = 0xCAFEF00D;
        odd.size = 101;
        writeFile(archive, concat({readFile(clean), sbftest::junk(7), sbftest::block(odd, 0x40)}));
        const RunResult unpacked = runTool({"unpack", archive, folder});
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        original = loadArchive(archive);
        // Three samples: the junk bytes are not counted as one.
        ASSERT_EQ(original->getSampleCount(), 3u);
    }

    // Sample 1 edited in another program: stereo float at 44.1 kHz, loud.
    void editSampleOne() const
    {
        ASSERT_TRUE(sbftest::writeTone(folder + "/Sample 1.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                       Tone{.amplitude = 0.6, .seconds = 1.0, .sampleRate = 44100, .channels = 2}));
    }

    TempDir dir;
    const std::string archive = dir / "game.sbf";
    const std::string folder = dir / "unpacked";
    const std::string out = dir / "out.sbf";
    std::unique_ptr<sbf::SbfArchive> original;
};

TEST_F(PackConvertTest, ChangedFileMatchesTheOriginalAndTheRestComesBackExact)
{
    editSampleOne();
    // Without --convert, pack refuses the float stereo file, names it with its manifest line, and
    // writes no output.
    const RunResult strict = runTool({"pack", folder, out});
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr(folder + "/Sample 1.wav, line 4"));
    EXPECT_THAT(strict.err, HasSubstr("Unsupported sample format"));
    EXPECT_FALSE(fileExists(out));

    const RunResult r = runTool({"pack", folder, out, "--convert", "--rate", "match", "--loudness", "match"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto packed = loadArchive(out);
    ASSERT_EQ(packed->getSampleCount(), 3u);
    // Samples 0 and 2, the hand-made block among them, must come through byte for byte.
    EXPECT_TRUE(sameBlock(*packed, 0, *original, 0));
    EXPECT_TRUE(sameBlock(*packed, 2, *original, 2));

    const auto block = packed->sample(1)->block();
    // The block starts with a PcmFormat header of kSize bytes, which is parsed to read the
    // converted format.
    const sbf::PcmFormat format = sbf::PcmFormat::parse(block.first<sbf::PcmFormat::kSize>());
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    // Rate match takes the 11025 Hz of the quiet voice that sample 1 was, not the file's 44100 Hz.
    EXPECT_EQ(format.sampleRate, 11025u);
    // One second at 11025 Hz, mono 16-bit: 11025 frames times 2 bytes gives 22050 bytes of sample
    // data.
    EXPECT_EQ(packed->getSampleSize(1), 11025u * 2);
    const auto frames = sbf::convert::sampleFrames(*packed, 1);
    ASSERT_TRUE(frames.has_value());
    // The tolerance of 4.4 Hz is 1% of 440 Hz, measured on sbftest::middle of the decoded frames.
    EXPECT_NEAR(sbftest::zeroCrossingFrequency(sbftest::middle(*frames), 11025), 440.0, 4.4);
    const auto before = sbf::convert::sampleLoudness(*original, 1);
    ASSERT_TRUE(before.has_value());
    // value_or(0.0) turns a missing loudness into a failed comparison rather than an exception.
    EXPECT_NEAR(sbf::convert::sampleLoudness(*packed, 1).value_or(0.0), *before, 0.5);
}

TEST_F(PackConvertTest, UnchangedFolderPacksAsWithoutConvert)
{
    ASSERT_EQ(runTool({"pack", folder, dir / "strict.sbf"}).status, 0);
    // Rate and loudness targets apply only to changed files, so an unchanged folder packs to the
    // same bytes as a strict pack.
    const RunResult r = runTool({"pack", folder, out, "--convert", "--rate", "8000", "--loudness", "-16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out), readFile(dir / "strict.sbf"));
}

TEST_F(PackConvertTest, MatchOnANewFileIsRefusedAsAddRefusesIt)
{
    ASSERT_TRUE(sbftest::writeTone(folder + "/voice.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                   Tone{.seconds = 0.25, .sampleRate = 48000}));
    std::ofstream(folder + "/sbf-manifest.tsv", std::ios::app) << "voice.flac\n";
    for (const char* option : {"--rate", "--loudness"}) {
        const RunResult r = runTool({"pack", folder, out, "--convert", option, "match"});
        EXPECT_EQ(r.status, 1) << option;
        // Match has no earlier sample to copy for a file the archive never held, so each option is
        // refused at that line.
        EXPECT_THAT(r.err, HasSubstr(folder + "/voice.flac, line 6: " + option + " match needs the sample"));
        EXPECT_FALSE(fileExists(out));
    }
    const RunResult r = runTool({"pack", folder, out, "--convert", "--rate", "22050"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto packed = loadArchive(out);
    ASSERT_EQ(packed->getSampleCount(), 4u);
    // Index 3 is the appended file, converted to the fixed rate given.
    EXPECT_EQ(sbf::convert::sampleRate(*packed, 3), 22050u);
    EXPECT_TRUE(sameBlock(*packed, 1, *original, 1));
}

TEST_F(PackConvertTest, LoudnessMatchNeedsAManifestThatRecordsIt)
{
    const std::string manifest = folder + "/sbf-manifest.tsv";
    // Rewrites the manifest without its loudness column.
    writeText(manifest, withoutLoudness(readText(manifest)));
    // Nothing changed: nothing to match, so the older manifest packs.
    const RunResult unchanged = runTool({"pack", folder, out, "--convert", "--loudness", "match"});
    ASSERT_EQ(unchanged.status, 0) << unchanged.err;

    editSampleOne();
    std::filesystem::remove(out);
    const RunResult r = runTool({"pack", folder, out, "--convert", "--loudness", "match"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(folder + "/Sample 1.wav, line 4: --loudness match needs the original"));
    EXPECT_FALSE(fileExists(out));
    // The rate column is still there, so rate match alone succeeds and restores 11025 Hz.
    const RunResult rate = runTool({"pack", folder, out, "--convert", "--rate", "match"});
    ASSERT_EQ(rate.status, 0) << rate.err;
    EXPECT_EQ(sbf::convert::sampleRate(*loadArchive(out), 1), 11025u);
}

// A recorded rate no conversion reaches is refused at its line; 0 Hz as 1 Hz
// is, rather than quietly keeping the file's own rate.
TEST_F(PackConvertTest, RateMatchToAnImpossibleRateIsRefused)
{
    editSampleOne();
    const std::string manifest = folder + "/sbf-manifest.tsv";
    const std::string text = readText(manifest);
    // Finds sample 1's manifest line through its recorded rate column.
    const auto line = text.find("Sample 1.wav\t11025\t");
    ASSERT_NE(line, std::string::npos);
    for (const char* rate : {"0", "1"}) {
        std::string edited = text;
        // Overwrites the five characters of 11025 with the rate under test.
        edited.replace(line + std::string("Sample 1.wav\t").size(), 5, rate);
        writeText(manifest, edited);
        const RunResult r = runTool({"pack", folder, out, "--convert", "--rate", "match"});
        EXPECT_EQ(r.status, 1) << rate;
        EXPECT_THAT(r.err, HasSubstr(folder + "/Sample 1.wav, line 4: The sample rate " + std::string(rate) +
                                     " Hz is out of range."));
        EXPECT_FALSE(fileExists(out));
    }
}

TEST_F(PackConvertTest, UndecodableChangeNamesTheFileAndLeavesTheOutputAlone)
{
    writeFile(folder + "/Sample 0.wav", sbftest::noise(4000, 0x5A));
    const Bytes previous = sbftest::pattern(96, 0x33);
    // An earlier output that a failed pack must leave as it was.
    writeFile(out, previous);
    const RunResult r = runTool({"pack", folder, out, "--convert"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Importing Sample: " + folder + "/Sample 0.wav, line 3: "));
    EXPECT_EQ(readFile(out), previous);
    // Nothing new appears beside the existing files, so no temporary output is left behind.
    EXPECT_EQ(listFolder(dir.path().string()), (std::vector<std::string>{"clean.sbf", "game.sbf", "out.sbf", "s0.wav",
                                                                        "s1.wav", "unpacked"}));
}

TEST_F(PackConvertTest, UnpackRecordsTheLoudnessPackMatches)
{
    const std::string manifest = readText(folder + "/sbf-manifest.tsv");
    const auto loudness = sbf::convert::sampleLoudness(*original, 1);
    ASSERT_TRUE(loudness.has_value());
    char text[32];
    // Two decimals between a tab and a newline: the loudness is expected as the last column of
    // sample 1's line.
    std::snprintf(text, sizeof text, "\t%.2f\n", *loudness);
    EXPECT_THAT(manifest, HasSubstr(text));
    // The header line names that column.
    EXPECT_THAT(manifest, HasSubstr("\tloudness\n"));
}

} // namespace
} // namespace tooltest
