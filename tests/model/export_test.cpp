// The WAV image of a sample, including the data-chunk rule.
#include "byte_builders.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sbftest;

// Loads the bytes through a memory source and requires loadFrom to return -1, the result every
// test here needs before it goes on; a failing ASSERT ends only this helper, so the caller carries
// on.
void load(sbf::SbfArchive& archive, const Bytes& bytes)
{
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
}

// One image case: name labels the test, fields build the block, type is what getType must still
// report after the export, and mended says whether the word at image offset 44 must read 1.
struct ExportCase {
    const char* name;
    HeaderFields fields;
    std::string type;
    bool mended;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportTest, BuildsAWellFormedImage)
{
    const ExportCase& c = GetParam();
    const Bytes blockBytes = block(c.fields, 0x21);
    sbf::SbfArchive archive;
    // A size-7 block goes first, so the case's block is sample 1 rather than sample 0.
    load(archive, concat({block(7), blockBytes}));

    // The image is 52 bytes longer than the sample: a size of 1000 needs a 1052-byte buffer, and
    // export returns 1052.
    Bytes image(archive.getSampleSize(1) + 52, 0);
    ASSERT_EQ(archive.exportSample(1, image), c.fields.size + 52);
    EXPECT_EQ(image, exportImage(blockBytes));
    if (c.mended) {
        // Only cases whose bytes 16-19 do not hold the data code are marked mended, and for them
        // the first audio word of the image is set to 1.
        EXPECT_EQ(sbf::readU32(image, 44), 1u);
    }
    // The model is not changed by an export.
    EXPECT_EQ(archive.getType(1), c.type);
    // The stored block still equals the input bytes, so export wrote into the caller's buffer
    // only.
    EXPECT_TRUE(std::equal(blockBytes.begin(), blockBytes.end(), archive.sample(1)->block().begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ExportTest,
    ::testing::Values(
        ExportCase{"DataChunk", {.chunkCode = "data", .size = 1000}, "DATA", false},
        // Neither the chunk length nor the chunk word reaches the image.
        ExportCase{"ChunkLengthAndWordIgnored",
                   {.chunkCode = "data", .chunkLength = 0xCAFEF00D, .chunkWord = 0x12345678, .size = 100},
                   "DATA",
                   false},
        ExportCase{"JunkIsMended", {.chunkCode = "JUNK", .size = 100}, "JUNK", true},
        // The tag comes from anywhere in the header; the rule looks at bytes 16-19 only.
        ExportCase{"DataOnlyInChunkWord", {.chunkCode = "LIST", .chunkWord = sbf::kCodeData, .size = 64}, "DATA", true},
        ExportCase{"NoCode", {.chunkCode = "abcd", .size = 33}, "NONE", true},
        // The mended word lies past one byte of data, inside the trailing zeros.
        ExportCase{"OneByteMended", {.chunkCode = "cue ", .size = 1}, "CUE", true},
        ExportCase{"OneByte", {.chunkCode = "data", .size = 1}, "DATA", false}),
    [](const auto& test) { return std::string(test.param.name); });

// For size 1000, offset 4 holds 1044, which is the 1052-byte image less its 8 bytes of RIFF tag
// and size. Offset 16 holds the fmt length 16, the data code sits at 36, and 1000 is at 40. The
// image ends in 8 zero bytes.
TEST(Export, ThousandByteSampleLayout)
{
    sbf::SbfArchive archive;
    load(archive, block(1000));
    Bytes image(1052, 0);
    ASSERT_EQ(archive.exportSample(0, image), 1052u);
    EXPECT_EQ(sbf::readU32(image, 4), 1044u);
    EXPECT_EQ(sbf::readU32(image, 16), 16u);
    EXPECT_EQ(sbf::readU32(image, 36), sbf::kCodeData);
    EXPECT_EQ(sbf::readU32(image, 40), 1000u);
    EXPECT_TRUE(std::all_of(image.end() - 8, image.end(), [](std::uint8_t b) { return b == 0; }));
}

// Index 1 and 0xFFFFFFFF name no sample of this one-sample archive, and 151 bytes is one short of
// 100 + 52. Each call returns 0 and leaves its buffer all zeros.
TEST(Export, RefusesWithoutTouchingTheBuffer)
{
    sbf::SbfArchive archive;
    load(archive, block(100));

    Bytes image(200, 0);
    EXPECT_EQ(archive.exportSample(1, image), 0u);
    EXPECT_EQ(archive.exportSample(0xFFFFFFFFu, image), 0u);
    Bytes tooSmall(151, 0);
    EXPECT_EQ(archive.exportSample(0, tooSmall), 0u);
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(tooSmall.begin(), tooSmall.end(), [](std::uint8_t b) { return b == 0; }));
}

// Only the first 40 bytes of a size-100 block are loaded. The reference pads those 40 bytes to 160
// with zeros, so the image must carry zeros wherever the file ran out.
TEST(Export, ImageOfATruncatedBlockHoldsZerosPastTheFile)
{
    const Bytes whole = block(100);
    sbf::SbfArchive archive;
    load(archive, Bytes(whole.begin(), whole.begin() + 40));
    Bytes image(152, 0);
    ASSERT_EQ(archive.exportSample(0, image), 152u);
    Bytes cut(whole.begin(), whole.begin() + 40);
    cut.resize(160, 0);
    EXPECT_EQ(image, exportImage(cut));
}

// Importing the exported image must give the sample back: size 200, the first 16 header bytes,
// both rates, and the audio up to byte 232 (32 + 200).
TEST(Export, ImportingTheImageGivesTheSampleBack)
{
    for (const char* code : {"data", "JUNK"}) {
        SCOPED_TRACE(code);
        const Bytes original = block({.sampleRate = 11025, .byteRate = 22050, .chunkCode = code, .size = 200}, 0x33);
        sbf::SbfArchive archive;
        load(archive, original);
        Bytes image(252, 0);
        ASSERT_EQ(archive.exportSample(0, image), 252u);

        sbf::MemorySource wavSource(image);
        ASSERT_EQ(archive.addSample(1, wavSource), 200);
        const auto back = archive.sample(1)->block();
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 16, back.begin()));
        EXPECT_EQ(archive.getSampleSize(1), 200u);
        // For JUNK, the first audio word comes back as the word the export mended at image offset
        // 44, so the comparison starts four bytes later, at 36.
        const std::size_t untouched = std::string(code) == "data" ? 32 : 36;
        EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(untouched), original.begin() + 232,
                               back.begin() + static_cast<std::ptrdiff_t>(untouched)));
        EXPECT_EQ(archive.sample(1)->sampleRate, 11025u);
        EXPECT_EQ(archive.sample(1)->byteRate, 22050u);
    }
}

} // namespace
