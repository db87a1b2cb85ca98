// Replacing a sample: the new one takes the old one's place, and whenever it
// cannot be taken the old one stays exactly as it was.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sbftest;

// Three samples of 40, 100 and 8 bytes (blocks of 96, 160 and 64).
Bytes threeSamples()
{
    return concat({block(40, 0x10), block(100, 0x20), block(8, 0x30)});
}

// Copies each sample's block in index order, so one comparison of two results checks every
// sample's bytes and their order together; an archive without samples gives an empty vector.
std::vector<Bytes> blocks(const sbf::SbfArchive& archive)
{
    std::vector<Bytes> out;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        const auto bytes = archive.sample(i)->block();
        out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sbf::MemorySource source(bytes_);
        // A load is taken as successful when loadFrom returns -1, and before then holds the
        // untouched blocks that each test compares against.
        ASSERT_EQ(archive.loadFrom(source), -1);
        before = blocks(archive);
    }

    Bytes bytes_ = threeSamples();
    sbf::SbfArchive archive;
    std::vector<Bytes> before;
};

TEST_F(ReplaceTest, NewSampleTakesTheOldOnesPlace)
{
    const Bytes wavFile = canonicalWav(pattern(200, 0x40)); // a 256-byte block
    sbf::MemorySource source(wavFile);
    // The 200 returned is the new sample's size in bytes, the length of the WAV's audio.
    ASSERT_EQ(archive.replaceSample(1, source), 200);

    sbf::SbfArchive imported;
    sbf::MemorySource again(wavFile);
    // Importing the same WAV into an empty archive yields the block the replacement should hold,
    // so the comparison needs no block layout spelled out.
    ASSERT_EQ(imported.addSample(0, again), 200);
    const std::vector<Bytes> after = blocks(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], blocks(imported)[0]);
    EXPECT_EQ(after[2], before[2]);
    // Sample 2 now starts after the first 96-byte block and the new 256-byte one: 96 + 256 = 352,
    // moved 96 bytes later than before.
    EXPECT_EQ(archive.getSampleOffset(2), 96u + 256u);
    EXPECT_EQ(archive.getType(1), "DATA");
}

TEST_F(ReplaceTest, DecodedSampleTakesTheOldOnesPlace)
{
    const std::vector<std::int16_t> audio(50, -2);
    // Fifty 16-bit values make 100 bytes, the size returned.
    ASSERT_EQ(archive.replaceDecodedSample(2, audio, 11025), 100);
    EXPECT_EQ(archive.getSampleCount(), 3u);
    EXPECT_EQ(archive.getSampleSize(2), 100u);
    EXPECT_EQ(archive.sample(2)->sampleRate, 11025u);
    EXPECT_EQ(blocks(archive)[1], before[1]);
}

// One refused replacement: the index replaced, the file offered, and the result replaceSample must
// give, -1 or 0 as each case lists.
struct Refusal {
    const char* name;
    std::uint32_t index;
    Bytes file;
    std::int32_t result;
};

// Failures show the case name rather than a dump of its bytes.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class ReplaceRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplaceRefusal, LeavesTheOldSampleInPlace)
{
    const Refusal& r = GetParam();
    const Bytes bytes = threeSamples();
    sbf::SbfArchive archive;
    sbf::MemorySource loaded(bytes);
    ASSERT_EQ(archive.loadFrom(loaded), -1);
    const std::vector<Bytes> before = blocks(archive);
    // Checking sample 1's offset too means a refusal must keep the layout, not only the bytes.
    const std::uint32_t offset = archive.getSampleOffset(1);

    sbf::MemorySource source(r.file);
    EXPECT_EQ(archive.replaceSample(r.index, source), r.result);
    EXPECT_EQ(blocks(archive), before);
    EXPECT_EQ(archive.getSampleOffset(1), offset);
}

WavFields stereo()
{
    WavFields f;
    f.channels = 2;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceRefusal,
    ::testing::Values(Refusal{"Stereo", 1, wav(stereo(), {{"data", pattern(100, 1)}}), -1},
                      Refusal{"NotRiff", 1, junk(100), -1},
                      Refusal{"EmptyData", 1, wav({}, {{"data", {}}, {"LIST", pattern(20, 3)}}), 0},
                      Refusal{"TooShort", 1, canonicalWav(pattern(4, 9)), 0},
                      Refusal{"NoDataChunk", 1, wav({}, {{"LIST", pattern(40, 3)}}), 0},
                      Refusal{"IndexPastTheLast", 3, canonicalWav(pattern(100, 0x40)), 0}));

TEST_F(ReplaceTest, DecodedRefusalLeavesTheOldSample)
{
    const std::vector<std::int16_t> audio(50, 7);
    // A rate of zero, empty audio and an index past the last are each refused with 0.
    EXPECT_EQ(archive.replaceDecodedSample(0, audio, 0), 0);
    EXPECT_EQ(archive.replaceDecodedSample(0, {}, 22050), 0);
    EXPECT_EQ(archive.replaceDecodedSample(3, audio, 22050), 0);
    EXPECT_EQ(blocks(archive), before);
}

TEST_F(ReplaceTest, MissingFileLeavesTheOldSample)
{
    TempDir dir;
    EXPECT_EQ(archive.replaceSample(0, dir.file("none.wav")), 0);
    EXPECT_EQ(blocks(archive), before);
}

} // namespace
