// Block lengths, the tag scan, the per-sample queries and the texts of the
// sample list.
#include "byte_builders.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace sbftest;

// One sample from just its header: the block past the header is zero, so
// large sizes cost no test data.
void loadHeaderOnly(sbf::SbfArchive& archive, const HeaderFields& fields)
{
    const Bytes bytes = header(fields);
    sbf::MemorySource source(bytes);
    // ASSERT inside a void helper returns only from the helper, so a caller goes on even after a
    // failed load.
    ASSERT_EQ(archive.loadFrom(source), -1);
    ASSERT_EQ(archive.getSampleCount(), 1u);
}

// length is empty when the block would not fit a 32-bit length.
struct BlockLengthCase {
    std::uint32_t size;
    std::optional<std::uint32_t> length;
};

void PrintTo(const BlockLengthCase& c, std::ostream* os)
{
    *os << c.size;
}

class BlockLengthTest : public ::testing::TestWithParam<BlockLengthCase> {};

// The expected lengths fit the size plus a 32-byte header rounded up to a multiple of 32: 100 + 32
// = 132 rounds to 160, 32 + 32 = 64 stays, and 0xFFFFFFC0 + 32 = 0xFFFFFFE0 is the largest that
// fits.
TEST_P(BlockLengthTest, RoundsUpFromTheBlocksOwnStart)
{
    EXPECT_EQ(sbf::blockLength(GetParam().size), GetParam().length);
}

// 0xFFFFFFC1 + 32 would round up to 2^32, past the 32-bit range, so it and every larger size give
// nullopt.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockLengthTest,
                         ::testing::Values(BlockLengthCase{1, 64}, BlockLengthCase{31, 64}, BlockLengthCase{32, 64},
                                           BlockLengthCase{33, 96}, BlockLengthCase{100, 160},
                                           BlockLengthCase{40, 96}, BlockLengthCase{0xFFFFFFA0u, 0xFFFFFFC0u},
                                           BlockLengthCase{0xFFFFFFC0u, 0xFFFFFFE0u},
                                           BlockLengthCase{0xFFFFFFC1u, std::nullopt},
                                           BlockLengthCase{0xFFFFFFE0u, std::nullopt},
                                           BlockLengthCase{0xFFFFFFFFu, std::nullopt}));

struct TagCase {
    const char* name;
    // Codes written into an otherwise marker-only header, at these positions.
    std::vector<std::pair<std::size_t, const char*>> codes;
    std::uint32_t tag;
};

void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << c.name;
}

class TagScanTest : public ::testing::TestWithParam<TagCase> {};

// The scan tries 4-byte windows at any byte position, not only at chunk words, and reports the one
// at the lowest offset: JUNK at 5 beats data at 16, and JUNK at 14 beats data at 24.
TEST_P(TagScanTest, LowestWindowWins)
{
    std::array<std::uint8_t, 32> raw{};
    raw[0] = 1;
    raw[2] = 1;
    for (const auto& [position, code] : GetParam().codes)
        std::copy_n(code, 4, raw.begin() + static_cast<std::ptrdiff_t>(position));
    EXPECT_EQ(sbf::SbfArchive::getType(std::span<const std::uint8_t, 32>(raw)), GetParam().tag);
}

// Matching is exact: the case differs in CaseMatters and the trailing blank of "cue " is needed,
// so both give 0.
INSTANTIATE_TEST_SUITE_P(
    Windows, TagScanTest,
    ::testing::Values(TagCase{"None", {}, 0}, TagCase{"DataAtChunkCode", {{16, "data"}}, sbf::kCodeData},
                      TagCase{"JunkBeforeData", {{16, "JUNK"}, {24, "data"}}, sbf::kCodeJunk},
                      TagCase{"DataBeforeCue", {{16, "data"}, {24, "cue "}}, sbf::kCodeData},
                      TagCase{"CueOnlyInChunkWord", {{24, "cue "}}, sbf::kCodeCue},
                      TagCase{"InFormatFields", {{5, "JUNK"}, {16, "data"}}, sbf::kCodeJunk},
                      TagCase{"StraddlingChunkWordAndSize", {{26, "cue "}}, sbf::kCodeCue},
                      TagCase{"LastWindowIsSize", {{28, "data"}}, sbf::kCodeData},
                      TagCase{"StraddlingWinsOverLater", {{14, "JUNK"}, {24, "data"}}, sbf::kCodeJunk},
                      TagCase{"CaseMatters", {{16, "DATA"}, {24, "Junk"}}, 0},
                      TagCase{"CueNeedsItsBlank", {{16, "cue\0"}}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Queries, GetSizeReadsTheSizeField)
{
    HeaderFields fields;
    fields.size = 0x12345678;
    // The chunk length of 7 set beside it must not leak into the size read.
    fields.chunkLength = 7;
    const Bytes raw = header(fields);
    EXPECT_EQ(sbf::SbfArchive::getSize(std::span<const std::uint8_t, 32>(raw.data(), 32)), 0x12345678u);
}

TEST(Queries, OutOfRangeIndexAnswersZeroAndOutOfRange)
{
    sbf::SbfArchive archive;
    loadHeaderOnly(archive, {.size = 100});
    // Each per-index query answers a fixed value past the end, up to index 0xFFFFFFFF, and the
    // count stays at the one sample loaded.
    for (std::uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
        EXPECT_EQ(archive.getType(index), "OUT OF RANGE");
        EXPECT_EQ(archive.getSampleSize(index), 0u);
        EXPECT_EQ(archive.getSampleOffset(index), 0u);
        EXPECT_EQ(archive.getSampleLength(index), 0.0f);
        EXPECT_EQ(archive.sample(index), nullptr);
    }
    EXPECT_EQ(archive.getSampleCount(), 1u);
}

struct LengthCase {
    std::uint32_t size;
    std::uint32_t byteRate;
    float seconds;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.size << " bytes at " << c.byteRate;
}

class SampleLengthTest : public ::testing::TestWithParam<LengthCase> {};

// Seconds are size / byteRate truncated to hundredths: 123 / 441 is 0.2789, giving 0.27, and 100 /
// 3 gives 33.33; a zero rate must give 0 rather than NaN.
TEST_P(SampleLengthTest, TruncatesToHundredths)
{
    sbf::SbfArchive archive;
    loadHeaderOnly(archive, {.byteRate = GetParam().byteRate, .size = GetParam().size});
    const float seconds = archive.getSampleLength(0);
    EXPECT_FALSE(std::isnan(seconds));
    EXPECT_EQ(seconds, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SampleLengthTest,
    ::testing::Values(LengthCase{123, 441, 0.27f}, LengthCase{882, 441, 2.0f}, LengthCase{640, 2205, 0.29f},
                      LengthCase{1, 44100, 0.0f}, LengthCase{441, 44100, 0.01f}, LengthCase{100, 3, 33.33f},
                      // The quotient is taken before the factor of 100: 0.29 * 100 lands just below 29.
                      LengthCase{29, 100, 0.28f},
                      // A damaged header: no rate, or a time too long for the integer step.
                      LengthCase{100, 0, 0.0f}, LengthCase{21474837, 1, 21474836.0f}));

struct FormatCase {
    float seconds;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.text;
}

class FormatLengthTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLengthTest, GeneralNotationWithSixDigits)
{
    // As printf's %g: six significant digits, so 123.4567 prints 123.457, trailing zeros dropped,
    // and exponent form from 1e6 up and below 0.0001.
    EXPECT_EQ(sbf::formatLength(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatLengthTest,
    ::testing::Values(FormatCase{0.0f, "0"}, FormatCase{2.0f, "2"}, FormatCase{0.5f, "0.5"},
                      FormatCase{0.05f, "0.05"}, FormatCase{0.29f, "0.29"}, FormatCase{1.29f, "1.29"},
                      FormatCase{33.33f, "33.33"}, FormatCase{123.4567f, "123.457"}, FormatCase{100000.0f, "100000"},
                      FormatCase{999999.0f, "999999"}, FormatCase{1e6f, "1e+06"}, FormatCase{1.5e6f, "1.5e+06"},
                      FormatCase{21474836.0f, "2.14748e+07"}, FormatCase{0.0001f, "0.0001"},
                      FormatCase{0.00001f, "1e-05"}, FormatCase{-0.5f, "-0.5"}));

TEST(SampleRow, TextsOfEveryColumn)
{
    sbf::SbfArchive archive;
    // Offsets follow block lengths: block(640) is 672 bytes, so sample 1 starts at 672 and sample
    // 2 at 1344; 640 bytes at 2205 give 0.29 secs as in SampleLengthTest.
    const Bytes bytes = concat({block(640), block({.byteRate = 2205, .size = 640}),
                                block({.chunkCode = "JUNK", .size = 1})});
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);

    using Row = std::array<std::string, 5>;
    // The label uses the index as passed, so index 1 reads "Sample 1" though it is the second
    // block.
    EXPECT_EQ(sbf::sampleRowTexts(archive, 1), (Row{"Sample 1", "DATA", "672", "640 bytes", "0.29 secs"}));
    EXPECT_EQ(sbf::sampleRowTexts(archive, 2), (Row{"Sample 2", "JUNK", "1344", "1 bytes", "0 secs"}));
    EXPECT_EQ(sbf::sampleLabel(9), "Sample 9");
    EXPECT_EQ(sbf::offsetText(archive, 1), "672");
}

} // namespace
