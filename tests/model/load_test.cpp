// Reading archives: the resynchronising walk, its failures, and what the
// loaded samples hold. Every case runs from memory and from a real file.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using namespace sbftest;

struct ExpectedSample {
    std::uint32_t size;
    std::uint32_t offset;
    std::string type;
};

struct LoadCase {
    std::string name;
    std::function<Bytes()> file;
    std::int32_t result;
    std::vector<ExpectedSample> samples;
};

// Default header fields with only the data length, the chunk code and the word after the code
// changed.
HeaderFields withCodes(std::uint32_t size, std::string chunkCode, std::uint32_t chunkWord)
{
    HeaderFields f;
    f.size = size;
    f.chunkCode = std::move(chunkCode);
    f.chunkWord = chunkWord;
    return f;
}

// The block as written out: the bytes held, then the implied zeros.
Bytes heldAndImplied(const sbf::SampleEntry& entry)
{
    const auto held = entry.block();
    Bytes out(held.begin(), held.end());
    out.resize(entry.fullLength(), 0);
    return out;
}

Bytes markerThenZeros(std::size_t length)
{
    Bytes out = {0x01, 0x00, 0x01, 0x00};
    out.resize(length, 0);
    return out;
}

// Junk of the given length with a block right behind it: the marker then
// stands at every distance from the scan's first position, across the seams
// of its read windows.
LoadCase junkBefore(std::size_t length)
{
    // Puts block(40) right after length junk bytes, so the block must be found at offset length
    // whatever the junk's size.
    return {"Junk" + std::to_string(length) + "ThenBlock", [length] { return concat({junk(length), block(40)}); },
            -1, {{40, static_cast<std::uint32_t>(length), "DATA"}}};
}

// A result of -1 means the walk ended cleanly, including when fewer than 32 bytes remain. A result
// of 0 means it met 32 or more bytes with no header, or a header with length 0; the samples found
// before that point are kept.
std::vector<LoadCase> loadCases()
{
    std::vector<LoadCase> cases = {
        {"Empty", [] { return Bytes{}; }, -1, {}},
        {"OneByte", [] { return Bytes{0x01}; }, -1, {}},
        {"MarkerAloneIn31Bytes", [] { return markerThenZeros(31); }, -1, {}},
        {"TwoBlocksBackToBack", [] { return concat({block(100), block(40, 0x30)}); }, -1,
         {{100, 0, "DATA"}, {40, 160, "DATA"}}},
        {"FiveBytesBeforeBlock", [] { return concat({junk(5), block(100)}); }, -1, {{100, 5, "DATA"}}},
        {"JunkBetweenBlocks", [] { return concat({block(100), junk(13), block(40)}); }, -1,
         {{100, 0, "DATA"}, {40, 173, "DATA"}}},
        // Rounding counts from the block's own start, not from the file's.
        {"BlocksAtOddPositions", [] { return concat({junk(5), block(1), block(33)}); }, -1,
         {{1, 5, "DATA"}, {33, 69, "DATA"}}},
        {"ExactMultipleOf32", [] { return concat({block(32), block(64)}); }, -1, {{32, 0, "DATA"}, {64, 64, "DATA"}}},
        {"TruncatedLastBlock",
         [] {
             // Only 50 bytes of the 256-byte second block are present, yet the sample keeps its
             // full size of 200 at offset 160.
             const Bytes cut = block(200);
             return concat({block(100), Bytes(cut.begin(), cut.begin() + 50)});
         },
         -1, {{100, 0, "DATA"}, {200, 160, "DATA"}}},
        {"TruncatedHugeBlock",
         [] {
             // A header claiming 16 MiB with ten bytes behind it still loads as one sample of that
             // size.
             Bytes h = header(withCodes(16u << 20, "data", 0));
             return concat({h, pattern(10, 3)});
         },
         -1, {{16u << 20, 0, "DATA"}}},
        {"ThirtyOneTrailingBytes", [] { return concat({block(100), junk(31)}); }, -1, {{100, 0, "DATA"}}},
        {"ThirtyOneTrailingBytesWithMarker", [] { return concat({block(100), markerThenZeros(31)}); }, -1,
         {{100, 0, "DATA"}}},
        {"ThirtyTwoTrailingBytes", [] { return concat({block(100), junk(32)}); }, 0, {{100, 0, "DATA"}}},
        {"FortyTrailingZeros", [] { return concat({block(100), block(40), Bytes(40, 0)}); }, 0,
         {{100, 0, "DATA"}, {40, 160, "DATA"}}},
        // A marker with fewer than 32 bytes behind it is not a header.
        {"MarkerTooCloseToEnd", [] { return concat({block(100), junk(10), markerThenZeros(24)}); }, 0,
         {{100, 0, "DATA"}}},
        {"OnlyJunk", [] { return junk(64); }, 0, {}},
        {"ZeroSizeFirst", [] { return header(withCodes(0, "data", 0)); }, 0, {}},
        {"ZeroSizeAfterValidBlocks", [] { return concat({block(100), block(40), header(withCodes(0, "data", 0))}); },
         0, {{100, 0, "DATA"}, {40, 160, "DATA"}}},
        {"BlockLengthPast32Bits", [] { return header(withCodes(0xFFFFFFC1u, "data", 0)); }, 0, {}},
        {"TwoChannelWordIsNotAMarker",
         [] {
             // The two-channel header at 0 is passed over as junk, and scanning goes on to find
             // the 40-byte block at 160.
             HeaderFields stereo;
             stereo.channels = 2;
             stereo.size = 100;
             return concat({block(stereo), block(40)});
         },
         -1, {{40, 160, "DATA"}}},
        // The walk jumps over data, so a marker inside it is never seen.
        {"MarkerInsideData",
         [] {
             Bytes first = block(100);
             first[40] = 0x01, first[41] = 0x00, first[42] = 0x01, first[43] = 0x00;
             return concat({first, block(40)});
         },
         -1, {{100, 0, "DATA"}, {40, 160, "DATA"}}},
        {"Tags",
         [] {
             // The type follows each header's chunk code, not the word after it: data gives DATA,
             // cue  gives CUE, JUNK stays JUNK, and LIST gives NONE. Each 40-byte block is 96
             // bytes long, hence offsets 0, 96, 192 and 288.
             return concat({block(withCodes(40, "JUNK", sbf::fourCC("data"))), block(withCodes(40, "data", sbf::fourCC("cue "))),
                            block(withCodes(40, "cue ", 0)), block(withCodes(40, "LIST", 0))});
         },
         -1, {{40, 0, "JUNK"}, {40, 96, "DATA"}, {40, 192, "CUE"}, {40, 288, "NONE"}}},
    };
    // Lengths 1 and 3 leave the marker unaligned; the others place it just before, at and just
    // after 4096 and 12288 bytes.
    for (std::size_t length : {1u, 3u, 4094u, 4095u, 4096u, 4097u, 4098u, 12287u, 12288u, 12289u, 12290u})
        cases.push_back(junkBefore(length));
    return cases;
}

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

enum class Via { Memory, File };

void PrintTo(Via via, std::ostream* os)
{
    *os << (via == Via::Memory ? "memory" : "file");
}

class LoadTest : public ::testing::TestWithParam<std::tuple<LoadCase, Via>> {};

TEST_P(LoadTest, FindsTheBlocksTheWalkDefines)
{
    const auto& [c, via] = GetParam();
    const Bytes bytes = c.file();
    sbf::SbfArchive archive;
    std::int32_t result = 0;
    TempDir dir;
    // Both routes must give identical results: a MemorySource over the bytes, or a temporary file
    // read through loadFile.
    if (via == Via::Memory) {
        sbf::MemorySource source(bytes);
        result = archive.loadFrom(source);
    } else {
        writeFile(dir.file("in.sbf"), bytes);
        result = archive.loadFile(dir.file("in.sbf"));
    }

    EXPECT_EQ(result, c.result);
    ASSERT_EQ(archive.getSampleCount(), c.samples.size());
    for (std::uint32_t i = 0; i < c.samples.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        EXPECT_EQ(archive.getSampleSize(i), c.samples[i].size);
        EXPECT_EQ(archive.getSampleOffset(i), c.samples[i].offset);
        EXPECT_EQ(archive.getType(i), c.samples[i].type);
        // The block is the file's bytes from the header on, zero past its end.
        const std::uint32_t length = roundedBlockLength(c.samples[i].size);
        Bytes expected(length, 0);
        const std::size_t present = std::min<std::size_t>(length, bytes.size() - c.samples[i].offset);
        std::copy_n(bytes.begin() + c.samples[i].offset, present, expected.begin());
        ASSERT_EQ(archive.sample(i)->fullLength(), length);
        EXPECT_EQ(heldAndImplied(*archive.sample(i)), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, LoadTest, ::testing::Combine(::testing::ValuesIn(loadCases()),
                                                            ::testing::Values(Via::Memory, Via::File)),
                         [](const auto& test) {
                             // Names pair the case with its route, as Empty_Memory or Empty_File.
                             return std::get<0>(test.param).name +
                                    (std::get<1>(test.param) == Via::Memory ? "_Memory" : "_File");
                         });

TEST(LoadFile, LongJunkRunIsScannedAcrossManyWindows)
{
    // Past the largest read window, with the marker straddling a seam.
    for (std::size_t length : {(std::size_t{1} << 20) + 4093, (std::size_t{3} << 20) + 1}) {
        // Runs of over 1 MiB and 3 MiB must still place the single block at exactly offset length.
        const Bytes bytes = concat({junk(length, 0x01), block(40)});
        sbf::SbfArchive archive;
        sbf::MemorySource source(bytes);
        ASSERT_EQ(archive.loadFrom(source), -1) << length;
        ASSERT_EQ(archive.getSampleCount(), 1u);
        EXPECT_EQ(archive.getSampleOffset(0), length);
    }
}

TEST(LoadFile, MissingFileFailsAndClearsEarlierSamples)
{
    TempDir dir;
    writeFile(dir.file("a.sbf"), block(100));
    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir.file("a.sbf")), -1);
    ASSERT_EQ(archive.getSampleCount(), 1u);

    // A failed load empties the archive rather than keeping the samples of the previous load.
    EXPECT_EQ(archive.loadFile(dir.file("missing.sbf")), 0);
    EXPECT_EQ(archive.getSampleCount(), 0u);
}

TEST(LoadFile, NonRegularFilesFailWithoutWaiting)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    sbf::SbfArchive archive;
    // Opening a pipe for reading would block until someone writes to it.
    EXPECT_EQ(archive.loadFile(dir.file("pipe")), 0);
    // The temporary directory itself also fails to load, and checkSample refuses the pipe the same
    // way.
    EXPECT_EQ(archive.loadFile(dir.path().string()), 0);
    EXPECT_EQ(archive.checkSample(dir.file("pipe")), 0);
}

TEST(LoadFile, LoadingAgainReplacesTheSamples)
{
    TempDir dir;
    writeFile(dir.file("two.sbf"), concat({block(100), block(40)}));
    writeFile(dir.file("one.sbf"), block(7));
    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir.file("two.sbf")), -1);
    // A second load replaces the samples rather than adding to them, so one 7-byte sample remains.
    ASSERT_EQ(archive.loadFile(dir.file("one.sbf")), -1);
    ASSERT_EQ(archive.getSampleCount(), 1u);
    EXPECT_EQ(archive.getSampleSize(0), 7u);
}

TEST(SaveFile, RoundTripOfBlocksIsByteIdentical)
{
    TempDir dir;
    // Odd header values, a zero byte rate and an unusual chunk word, must come back byte for byte,
    // as must the 1-, 32- and 5-byte blocks.
    HeaderFields odd = withCodes(333, "LIST", 0xDEADBEEF);
    odd.sampleRate = 8000;
    odd.byteRate = 0;
    const Bytes original = concat({block(100), block(odd, 0x40), block(1), block(32), block(withCodes(5, "JUNK", 0))});
    writeFile(dir.file("in.sbf"), original);

    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir.file("in.sbf")), -1);
    // saveFile answers with the number of bytes written; here that is the input's whole length,
    // since the input had no junk.
    EXPECT_EQ(archive.saveFile(dir.file("out.sbf")), static_cast<std::int32_t>(original.size()));
    EXPECT_EQ(readFile(dir.file("out.sbf")), original);
}

TEST(SaveFile, DropsJunkAndWritesBlocksBackToBack)
{
    TempDir dir;
    const Bytes first = block(100);
    const Bytes second = block(40, 0x50);
    writeFile(dir.file("in.sbf"), concat({junk(7), first, junk(50), second, junk(20)}));

    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir.file("in.sbf")), -1);
    // Junk is dropped, leaving the two blocks back to back: 160 + 96 = 256 bytes.
    EXPECT_EQ(archive.saveFile(dir.file("out.sbf")), 256);
    EXPECT_EQ(readFile(dir.file("out.sbf")), concat({first, second}));
}

TEST(SaveFile, TruncatedBlockIsSavedWholeWithZeros)
{
    TempDir dir;
    const Bytes whole = block(100);
    writeFile(dir.file("in.sbf"), Bytes(whole.begin(), whole.begin() + 70));

    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir.file("in.sbf")), -1);
    // Only 70 bytes were present, but the save writes the block's full 160, the rest as zeros.
    ASSERT_EQ(archive.saveFile(dir.file("out.sbf")), 160);
    Bytes expected(whole.begin(), whole.begin() + 70);
    expected.resize(160, 0);
    EXPECT_EQ(readFile(dir.file("out.sbf")), expected);
}

TEST(SaveFile, EmptyArchiveWritesAnEmptyFileAndReturnsZero)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), block(100));
    sbf::SbfArchive archive;
    // Saving nothing truncates the existing out.sbf to zero length and answers 0.
    EXPECT_EQ(archive.saveFile(dir.file("out.sbf")), 0);
    EXPECT_TRUE(readFile(dir.file("out.sbf")).empty());
}

} // namespace
