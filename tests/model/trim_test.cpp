// Crop and Cut: a sample cut down to part of its frames, in its own format.
#include "byte_builders.h"
#include "sample_trim.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

namespace {

using namespace sbftest;

struct TrimCase {
    const char* name;
    HeaderFields fields;     // of the original; size and chunk length from its audio
    bool imported;           // built as an import builds it
    sbf::FrameRange range;
    sbf::TrimKeep keep;
    std::vector<std::pair<std::size_t, std::size_t>> keptBytes; // runs of the original audio, in order
    HeaderFields expected;   // the new header, size and chunk length from its audio
    bool expectedImported;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes blockOf(const HeaderFields& fields, bool imported, const Bytes& audio)
{
    return imported ? importedBlock(audio, fields) : blockWith(fields, audio);
}

HeaderFields foreign()
{
    HeaderFields f;
    f.chunkCode = "JUNK";
    f.chunkLength = 0xDEADBEEF;
    f.chunkWord = 0x12345678;
    return f;
}

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, BuildsTheBlockOfTheKeptFrames)
{
    const TrimCase& c = GetParam();
    const Bytes audio = noise(100, 0x31);
    const sbf::SampleEntry original = sbf::blockEntry(blockOf(c.fields, c.imported, audio));
    ASSERT_GT(original.storedLength, 0u);

    const sbf::SampleEntry trimmed = sbf::trimmedEntry(original, c.range, c.keep);

    Bytes kept;
    for (const auto& [from, to] : c.keptBytes)
        kept.insert(kept.end(), audio.begin() + static_cast<std::ptrdiff_t>(from),
                    audio.begin() + static_cast<std::ptrdiff_t>(to));
    const Bytes expected = blockOf(c.expected, c.expectedImported, kept);
    EXPECT_EQ(Bytes(trimmed.block().begin(), trimmed.block().end()), expected);
    EXPECT_EQ(trimmed.size, kept.size());
    EXPECT_EQ(trimmed.sampleRate, original.sampleRate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(
        // An imported header's chunk length and word follow the audio.
        TrimCase{"CropImported", {}, true, {10, 30}, sbf::TrimKeep::Range, {{20, 60}}, {}, true},
        TrimCase{"CutImported", {}, true, {10, 30}, sbf::TrimKeep::Rest, {{0, 20}, {60, 100}}, {}, true},
        TrimCase{"CropToTheLastFrame", {}, true, {49, 50}, sbf::TrimKeep::Range, {{98, 100}}, {}, true},
        // Fields that never followed the audio are carried as they were.
        TrimCase{"CropForeign", foreign(), false, {0, 5}, sbf::TrimKeep::Range, {{0, 10}}, foreign(), false},
        TrimCase{"CutForeignHead", foreign(), false, {0, 45}, sbf::TrimKeep::Rest, {{90, 100}}, foreign(), false}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(Trim, RefusesRangesThatKeepNoFrameOrLieOutside)
{
    const sbf::SampleEntry original = sbf::blockEntry(importedBlock(noise(100, 0x31)));
    HeaderFields unaligned;
    unaligned.blockAlign = 0;
    const sbf::SampleEntry noAlign = sbf::blockEntry(blockWith(unaligned, noise(100, 0x31)));
    ASSERT_GT(noAlign.storedLength, 0u);

    const struct {
        const char* name;
        const sbf::SampleEntry& entry;
        sbf::FrameRange range;
        sbf::TrimKeep keep;
    } cases[] = {
        {"empty", original, {10, 10}, sbf::TrimKeep::Range},
        {"backwards", original, {30, 10}, sbf::TrimKeep::Range},
        {"past the end", original, {10, 51}, sbf::TrimKeep::Range},
        {"cut of everything", original, {0, 50}, sbf::TrimKeep::Rest},
        {"no block align", noAlign, {0, 1}, sbf::TrimKeep::Range},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sbf::trimmedEntry(c.entry, c.range, c.keep).storedLength, 0u) << c.name;
}

} // namespace
