// Files that are not sound, or not all of it: a clear reason, and the
// archive untouched.
#include "archive_insert.h"
#include "conversion.h"
#include "quantize.h"
#include "temp_files.h"
#include "tone_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using sbf::convert::Placement;

sbftest::Bytes randomBytes(std::size_t count)
{
    // The fixed seed gives the same noise on every run, so a failure repeats with identical bytes.
    std::mt19937 random(7);
    sbftest::Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

sbftest::Bytes toneFileBytes(const sbftest::TempDir& dir, const std::string& name, int format)
{
    // The whole tone gets a "whole-" name so it stays apart from the cut copy written at the
    // case's own path in the same folder.
    const std::string path = dir / ("whole-" + name);
    // If the fixture cannot be written, this throws, so the case stops instead of going on with no
    // bytes.
    if (!sbftest::writeTone(path, format, sbftest::Tone{.seconds = 1.0}))
        throw std::runtime_error("cannot write the fixture");
    return sbftest::readFile(path);
}

sbftest::Bytes cut(sbftest::Bytes bytes, double keep)
{
    // Keeps the given fraction of the bytes, rounded down by the cast. For example, 0.5 of 1000
    // bytes leaves 500, and 0.02 leaves 20.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    return bytes;
}

// One refused input: the suffix for the test name, the file name inside the temporary folder, and
// the maker that produces it.
struct BadCase {
    const char* name;
    const char* file;
    // Makes the file (or folder) at the path.
    std::function<void(const sbftest::TempDir&, const std::string&)> make;
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, RefusedWithAReasonAndNothingChanged)
{
    const BadCase& c = GetParam();
    sbftest::TempDir dir;
    const std::string path = dir / c.file;
    // The maker runs before any call, so the path exists (or, for Missing, stays absent) when it
    // is probed and converted.
    c.make(dir, path);

    // The probe result is checked only at the end, and only for its error text when it found no
    // format.
    const auto probed = sbf::convert::probeFile(path);
    // Empty options still refuse, so the refusal rests on the file alone.
    const auto converted = sbf::convert::convertFile(path, {});
    EXPECT_FALSE(converted.ok());
    EXPECT_FALSE(converted.error.empty());

    sbf::SbfArchive archive;
    const std::string keep = dir / "keep.wav";
    // A short 16-bit mono tone gives the archive one sample whose bytes can be compared after the
    // refused imports.
    ASSERT_TRUE(sbftest::writeTone(keep, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {.seconds = 0.1, .channels = 1}));
    ASSERT_GT(archive.addSample(0, keep), 0);
    const auto block = archive.sample(0)->block();
    // The bytes are copied out now so that the final comparison has a fixed reference.
    const std::vector<std::uint8_t> before(block.begin(), block.end());
    // Both placements must fail with the same text as convertFile and must neither add a sample
    // nor alter the existing one.
    for (const Placement placement : {Placement::Insert, Placement::Replace}) {
        // A 22050 Hz rate is asked, which other tests accept, so the refusal comes from the file
        // and not from the options.
        const auto outcome = sbf::convert::importAudioFile(archive, 0, placement, path, {.sampleRate = 22050u});
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error, converted.error);
    }
    ASSERT_EQ(archive.getSampleCount(), 1u);
    const auto after = archive.sample(0)->block();
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin(), before.end()));
    // Whatever the header probe makes of it, the reason is worded.
    if (!probed.format) {
        EXPECT_FALSE(probed.error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    ::testing::Values(
        BadCase{"RandomBytesNamedFlac", "noise.flac",
                [](const auto&, const auto& p) { sbftest::writeFile(p, randomBytes(20000)); }},
        BadCase{"RandomBytesNamedOgg", "noise.ogg",
                [](const auto&, const auto& p) { sbftest::writeFile(p, randomBytes(20000)); }},
        BadCase{"ZeroLength", "empty.wav", [](const auto&, const auto& p) { sbftest::writeFile(p, {}); }},
        BadCase{"Directory", "folder.flac", [](const auto&, const auto& p) { std::filesystem::create_directory(p); }},
        BadCase{"Missing", "missing.ogg", [](const auto&, const auto&) {}},
        BadCase{"TruncatedWav", "cut.wav",
                [](const auto& d, const auto& p) {
                    // A one-second tone is written whole, then only its first half is kept, so the
                    // header describes more sound than follows it.
                    sbftest::writeFile(p, cut(toneFileBytes(d, "t.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24), 0.5));
                }},
        BadCase{"TruncatedAiff", "cut.aiff",
                [](const auto& d, const auto& p) {
                    sbftest::writeFile(p, cut(toneFileBytes(d, "t.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16), 0.5));
                }},
        BadCase{"TruncatedFlac", "cut.flac",
                [](const auto& d, const auto& p) {
                    sbftest::writeFile(p, cut(toneFileBytes(d, "t.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 0.5));
                }},
        BadCase{"HeaderOnlyOgg", "cut.ogg",
                [](const auto& d, const auto& p) {
                    // Only 2% of the bytes are kept, a far shorter cut than in the other cases.
                    sbftest::writeFile(p, cut(toneFileBytes(d, "t.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS), 0.02));
                }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BadInput, ARateOutOfRangeIsRefused)
{
    sbftest::TempDir dir;
    const std::string path = dir / "tone.wav";
    ASSERT_TRUE(sbftest::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {.seconds = 0.1}));
    // Each of 0, 999 and 400000 must be refused, and each refusal must say "out of range" in its
    // error text.
    for (const std::uint32_t rate : {0u, 999u, 400000u}) {
        const auto outcome = sbf::convert::convertFile(path, {.sampleRate = rate});
        EXPECT_FALSE(outcome.ok()) << rate;
        EXPECT_NE(outcome.error.find("out of range"), std::string::npos);
    }
}

} // namespace

namespace {

// A damaged float file can decode to NaN or infinity; those samples become
// silence instead of undefined conversions, and the rest keep their level.
TEST(BadInput, NonFiniteSamplesBecomeSilence)
{
    // NaN and both infinities, followed by one finite 0.25 to check that the level is kept.
    const std::vector<float> in{std::nanf(""), INFINITY, -INFINITY, 0.25f};
    std::vector<std::int16_t> out;
    // Each float yields one 16-bit value, so four inputs must give four outputs.
    sbf::convert::quantize(in, 1.0, out, 7);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LE(std::abs(out[i]), 1) << i;
    // 0.25 of full scale is 0.25 × 32768 = 8192, and the tolerance of 1 leaves room for one step
    // of rounding or dither.
    EXPECT_NEAR(out[3], 8192, 1);
}

} // namespace
