// Removing and reordering samples: who ends up where, and at which offset.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace sbftest;

// A, B and C with blocks of 64, 96 and 160 bytes at offsets 0, 64 and 160.
constexpr std::uint32_t kA = 1, kB = 40, kC = 100;

// edit is applied to the loaded A, B, C archive. sizes and offsets give the expected order
// afterwards, one value per remaining sample.
struct EditCase {
    const char* name;
    std::function<void(sbf::SbfArchive&)> edit;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> offsets;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTest, OrderAndOffsets)
{
    const Bytes bytes = concat({block(kA, 0x10), block(kB, 0x20), block(kC, 0x30)});
    sbf::SbfArchive archive;
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
    // Keyed by size because kA, kB and kC all differ, so a size names a sample.
    std::map<std::uint32_t, const std::uint8_t*> blockBySize;
    for (std::uint32_t i = 0; i < 3; ++i)
        blockBySize[archive.getSampleSize(i)] = archive.sample(i)->block().data();

    // The same block pointer after the edit is how the test tells that a block moved rather than
    // being copied.
    GetParam().edit(archive);

    ASSERT_EQ(archive.getSampleCount(), GetParam().sizes.size());
    for (std::uint32_t i = 0; i < GetParam().sizes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(archive.getSampleSize(i), GetParam().sizes[i]);
        EXPECT_EQ(archive.getSampleOffset(i), GetParam().offsets[i]);
        // Each sample keeps its own block, which is moved, never copied.
        EXPECT_EQ(archive.sample(i)->block().data(), blockBySize[GetParam().sizes[i]]);
    }
}

// Out-of-range indices, moving the first sample up and moving the last sample down must all leave
// order and offsets unchanged. In UpLast, for example, C's 160 bytes start at 64, so B starts at
// 64 + 160 = 224.
INSTANTIATE_TEST_SUITE_P(
    ThreeSamples, EditTest,
    ::testing::Values(
        EditCase{"RemoveMiddle", [](auto& a) { a.removeSample(1); }, {kA, kC}, {0, 64}},
        EditCase{"RemoveFirst", [](auto& a) { a.removeSample(0); }, {kB, kC}, {0, 96}},
        EditCase{"RemoveLast", [](auto& a) { a.removeSample(2); }, {kA, kB}, {0, 64}},
        EditCase{"RemoveOutOfRange", [](auto& a) { a.removeSample(3); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"UpLast", [](auto& a) { a.moveSampleUp(2); }, {kA, kC, kB}, {0, 64, 224}},
        EditCase{"UpMiddle", [](auto& a) { a.moveSampleUp(1); }, {kB, kA, kC}, {0, 96, 160}},
        EditCase{"UpFirst", [](auto& a) { a.moveSampleUp(0); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"UpOutOfRange", [](auto& a) { a.moveSampleUp(3); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"DownFirst", [](auto& a) { a.moveSampleDown(0); }, {kB, kA, kC}, {0, 96, 160}},
        EditCase{"DownMiddle", [](auto& a) { a.moveSampleDown(1); }, {kA, kC, kB}, {0, 64, 224}},
        EditCase{"DownLast", [](auto& a) { a.moveSampleDown(2); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"DownOutOfRange", [](auto& a) { a.moveSampleDown(3); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"DownLargestIndex", [](auto& a) { a.moveSampleDown(0xFFFFFFFFu); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"UpLargestIndex", [](auto& a) { a.moveSampleUp(0xFFFFFFFFu); }, {kA, kB, kC}, {0, 64, 160}},
        EditCase{"RemoveAll",
                 [](auto& a) {
                     // The fourth call runs on an empty archive and must do nothing.
                     a.removeSample(0);
                     a.removeSample(0);
                     a.removeSample(0);
                     a.removeSample(0);
                 },
                 {},
                 {}},
        EditCase{"DownThenUpRestores",
                 [](auto& a) {
                     // Moving sample 0 down and then sample 1 up swaps A and B and swaps them
                     // back.
                     a.moveSampleDown(0);
                     a.moveSampleUp(1);
                 },
                 {kA, kB, kC},
                 {0, 64, 160}},
        EditCase{"ClearSamples", [](auto& a) { a.clearSamples(); }, {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The load finds offsets that include junk: 7, then 7 + 64 + 3 = 74. Every call here must repack
// the offsets to 0 and 64, even out-of-range no-ops and getOffsets.
TEST(Edits, AnyEditRecomputesOffsetsFoundByTheLoad)
{
    const Bytes bytes = concat({junk(7), block(kA), junk(3), block(kB)});
    const std::vector<std::function<void(sbf::SbfArchive&)>> edits = {
        [](auto& a) { a.moveSampleUp(0); },   [](auto& a) { a.moveSampleDown(1); },
        [](auto& a) { a.removeSample(5); },   [](auto& a) { a.moveSampleUp(9); },
        [](auto& a) { a.getOffsets(); },
    };
    for (std::size_t n = 0; n < edits.size(); ++n) {
        SCOPED_TRACE(n);
        sbf::SbfArchive archive;
        sbf::MemorySource source(bytes);
        ASSERT_EQ(archive.loadFrom(source), -1);
        ASSERT_EQ(archive.getSampleOffset(0), 7u);
        ASSERT_EQ(archive.getSampleOffset(1), 74u);
        edits[n](archive);
        EXPECT_EQ(archive.getSampleOffset(0), 0u);
        EXPECT_EQ(archive.getSampleOffset(1), 64u);
    }
}

// Moves on a single sample are no-ops. Moves and removals on an empty archive must leave the count
// at 0.
TEST(Edits, SingleSample)
{
    sbf::SbfArchive archive;
    const Bytes bytes = block(kC);
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
    archive.moveSampleUp(0);
    archive.moveSampleDown(0);
    ASSERT_EQ(archive.getSampleCount(), 1u);
    EXPECT_EQ(archive.getSampleSize(0), kC);
    archive.removeSample(0);
    EXPECT_EQ(archive.getSampleCount(), 0u);
    archive.moveSampleUp(0);
    archive.moveSampleDown(0);
    archive.removeSample(0);
    EXPECT_EQ(archive.getSampleCount(), 0u);
}

TEST(Edits, EditedArchiveSavesInListOrder)
{
    TempDir dir;
    const Bytes a = block(kA, 0x10), b = block(kB, 0x20), c = block(kC, 0x30);
    sbf::SbfArchive archive;
    const Bytes bytes = concat({a, b, c});
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
    // Moving C up gives A, C, B, and removing index 0 leaves C, B. That saves as 160 + 96 = 256
    // bytes, in list order.
    archive.moveSampleUp(2);
    archive.removeSample(0);
    ASSERT_EQ(archive.saveFile(dir.file("out.sbf")), 256);
    EXPECT_EQ(readFile(dir.file("out.sbf")), concat({c, b}));
}

// Taking a sample out and putting it back anywhere moves its block, not a
// copy, and restores the archive byte for byte.
TEST(Edits, TakenSampleGoesBackWithItsOwnBlock)
{
    TempDir dir;
    const Bytes a = block(kA, 0x10), b = block(kB, 0x20), c = block(kC, 0x30);
    sbf::SbfArchive archive;
    const Bytes bytes = concat({a, b, c});
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
    const std::uint8_t* blockOfB = archive.sample(1)->block().data();

    // The extracted entry owns B's block. C then sits right after A, at 64.
    sbf::SampleEntry taken = archive.extractSample(1);
    EXPECT_EQ(taken.block().data(), blockOfB);
    EXPECT_EQ(taken.size, kB);
    ASSERT_EQ(archive.getSampleCount(), 2u);
    EXPECT_EQ(archive.getSampleOffset(1), 64u);

    // Past the end or without a block: refused, nothing changes.
    EXPECT_FALSE(archive.insertSample(3, std::move(taken)));
    // A default SampleEntry holds no block, so it is refused.
    EXPECT_FALSE(archive.insertSample(0, sbf::SampleEntry{}));
    ASSERT_EQ(archive.getSampleCount(), 2u);
    // Despite std::move, the refused insert left taken holding its block, so insertSample takes
    // the entry only when it succeeds.
    EXPECT_EQ(taken.block().data(), blockOfB);

    // Putting B back at index 1 restores A, B, C, with C again at 64 + 96 = 160.
    ASSERT_TRUE(archive.insertSample(1, std::move(taken)));
    EXPECT_EQ(archive.sample(1)->block().data(), blockOfB);
    EXPECT_EQ(archive.getSampleOffset(2), 160u);
    // The save returns the byte count and reproduces the loaded bytes exactly.
    ASSERT_EQ(archive.saveFile(dir.file("back.sbf")), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(readFile(dir.file("back.sbf")), bytes);

    // At the end (index == count) appends; out of range takes nothing.
    sbf::SampleEntry first = archive.extractSample(0);
    // After extraction the count is 2, so index 2 appends A at the end.
    ASSERT_TRUE(archive.insertSample(2, std::move(first)));
    EXPECT_EQ(archive.getSampleSize(2), kA);
    // Extracting at index 3 from three samples gives an entry with stored false and removes
    // nothing.
    EXPECT_FALSE(archive.extractSample(3).stored);
    EXPECT_EQ(archive.getSampleCount(), 3u);
}

} // namespace
