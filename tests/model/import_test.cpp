// Importing WAV files: the results, the new block's bytes and where it goes.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sbftest;

// The block a canonical import must produce, put together field by field:
// header from the fmt body and data length, audio, then the file's bytes
// after the audio as fill, zero where the file ends first.
Bytes expectedBlock(const Bytes& audio, const Bytes& after, const WavFields& fmt = {})
{
    // Lays out the 32-byte header: the fmt fields in 16 bytes, the data code, the audio length,
    // four bytes copied from the start of audio-then-after, and the length again. Audio starts at
    // 32, and fill runs to the rounded length, so 100 bytes of audio give 32 + 100 + 28 = 160.
    const auto size = static_cast<std::uint32_t>(audio.size());
    Bytes out;
    putU16(out, fmt.formatTag);
    putU16(out, fmt.channels);
    putU32(out, fmt.sampleRate);
    putU32(out, fmt.byteRate);
    putU16(out, fmt.blockAlign);
    putU16(out, fmt.bitsPerSample);
    putCode(out, "data");
    putU32(out, size);
    Bytes tail = concat({audio, after});
    // Padding to four bytes keeps begin() + 4 in range when audio and after together are shorter
    // than a word; the missing bytes read as zero.
    tail.resize(std::max<std::size_t>(tail.size(), 4), 0);
    out.insert(out.end(), tail.begin(), tail.begin() + 4);
    putU32(out, size);
    append(out, audio);
    const std::size_t fill = roundedBlockLength(size) - 32 - size;
    // Fill takes the file's bytes after the audio first, clamped to after's length so the iterator
    // stays in range, then zeros up to fill.
    Bytes fillBytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(std::min(fill, after.size())));
    fillBytes.resize(fill, 0);
    append(out, fillBytes);
    return out;
}

// Blocks of 1, 33 and 100 audio bytes are rounded to 64, 96 and 160 bytes, so they sit at offsets
// 0, 64 and 160 of a 320-byte archive.
Bytes existingArchive()
{
    return concat({block(1), block(33, 0x20), block(100, 0x30)});
}

// In the table, an accepted file's check answer is its add answer plus 8. A file too short or
// without a whole frame of audio gives 0 to both calls, and a refused format gives -1 to both.
struct ImportCase {
    std::string name;
    Bytes file;
    std::int32_t check;  // checkSample's answer
    std::int32_t add;    // addSample's answer
    Bytes block;         // the inserted block when accepted
};

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ImportCase> importCases()
{
    const Bytes audio100 = pattern(100, 0x40);
    // A WAV holding only a LIST chunk, once its first 36 bytes (the RIFF header and the 16-byte
    // fmt chunk) are passed, is that chunk whole, header included. It is used as the bytes after
    // the audio.
    const Bytes list = wav({}, {{"LIST", pattern(26, 0x60)}});
    const Bytes listChunk(list.begin() + 36, list.end());
    // Eight bytes of audio behind a 44-byte header make 52 bytes, the shortest file accepted;
    // FiftyOneBytes is this file less its last byte.
    const Bytes canonical = canonicalWav(pattern(8, 0x40));
    // Copies the canonical file with one byte overwritten, to alter a header byte directly.
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        Bytes b = canonical;
        b[at] = value;
        return b;
    };
    return {
        {"Canonical100", canonicalWav(audio100), 108, 100, expectedBlock(audio100, {})},
        {"Exactly32", canonicalWav(pattern(32, 2)), 40, 32, expectedBlock(pattern(32, 2), {})},
        {"Exactly33", canonicalWav(pattern(33, 2)), 41, 33, expectedBlock(pattern(33, 2), {})},
        {"ShortestAccepted", canonical, 16, 8, expectedBlock(pattern(8, 0x40), {})},
        {"OddLengthAudio", canonicalWav(pattern(3, 9)), 0, 0, {}},  // 47 + pad byte: under 52 bytes
        {"FortyEightBytes", canonicalWav(pattern(4, 9)), 0, 0, {}},
        {"FiftyOneBytes", Bytes(canonical.begin(), canonical.end() - 1), 0, 0, {}},
        {"Empty", {}, 0, 0, {}},
        // Each header field that makes a file something other than 16-bit mono PCM.
        {"NotRiff", wav({.riff = "RIFX"}, {{"data", audio100}}), -1, -1, {}},
        {"FmtCodeWrong", wav({.fmt = "fmt_"}, {{"data", audio100}}), -1, -1, {}},
        {"NotWave", wav({.wave = "AVI "}, {{"data", audio100}}), -1, -1, {}},
        {"FmtEighteenBytes", wav({.fmtLength = 18}, {{"data", audio100}}), -1, -1, {}},
        {"FloatFormat", wav({.formatTag = 3}, {{"data", audio100}}), -1, -1, {}},
        {"Extensible", withByte(20, 0xFE), -1, -1, {}},
        {"Stereo", wav({.channels = 2, .blockAlign = 4}, {{"data", audio100}}), -1, -1, {}},
        {"EightBit", wav({.blockAlign = 1, .bitsPerSample = 8}, {{"data", audio100}}), -1, -1, {}},
        {"TwentyFourBit", wav({.blockAlign = 3, .bitsPerSample = 24}, {{"data", audio100}}), -1, -1, {}},
        // A refused format is refused even with no audio.
        {"StereoWithoutAudio", wav({.channels = 2}, {{"data", {}}, {"LIST", pattern(20, 3)}}), -1, -1, {}},
        {"EmptyDataThenList", wav({}, {{"data", {}}, {"LIST", pattern(20, 3)}}), 0, 0, {}},
        {"NoDataChunk", wav({}, {{"LIST", pattern(40, 3)}}), 0, 0, {}},
        {"ChunkRunsPastEnd", wav({}, {{"LIST", pattern(20, 3), 5000}, {"data", audio100}}), 0, 0, {}},
        // Metadata before the audio is passed over, pad byte included.
        {"ListBeforeData", wav({}, {{"LIST", pattern(26, 0x60)}, {"data", audio100}}), 108, 100,
         expectedBlock(audio100, {})},
        {"OddChunksBeforeData", wav({}, {{"fact", pattern(5, 7)}, {"cue ", pattern(3, 7)}, {"data", audio100}}), 108,
         100, expectedBlock(audio100, {})},
        {"ListAfterData", canonicalWav(audio100, listChunk), 108, 100, expectedBlock(audio100, listChunk)},
        {"OtherRates",
         wav({.sampleRate = 8000, .byteRate = 16000}, {{"data", audio100}}), 108, 100,
         expectedBlock(audio100, {}, {.sampleRate = 8000, .byteRate = 16000})},
        // A data chunk longer than the file (a streaming writer's placeholder
        // length): the whole frames present are taken, nothing more.
        {"DataClaimsMoreThanTheFile", wav({}, {{"data", pattern(20, 5), 1000}}), 28, 20,
         expectedBlock(pattern(20, 5), {})},
        {"PlaceholderLength7FFFF000", wav({}, {{"data", pattern(20, 5), 0x7FFFF000}}), 28, 20,
         expectedBlock(pattern(20, 5), {})},
        {"PlaceholderLengthFFFFFFFF", wav({}, {{"data", pattern(20, 5), 0xFFFFFFFFu}}), 28, 20,
         expectedBlock(pattern(20, 5), {})},
        // A half frame at the end is left out.
        {"PlaceholderOverOddTail",
         [] {
             // The builder writes 22 data bytes under a placeholder length. Dropping the file's
             // last byte leaves 21, so only ten whole two-byte frames (20 bytes) are taken, and
             // byte 20 becomes the first fill byte.
             Bytes b = wav({}, {{"data", pattern(22, 5), 0xFFFFFFFFu}});
             b.pop_back();
             return b;
         }(),
         // The half frame left out is the first byte of the fill.
         28, 20, expectedBlock(pattern(20, 5), Bytes{pattern(22, 5)[20]})},
        {"PlaceholderOverNoAudio",
         [] {
             // After the LIST chunk, the data chunk with a placeholder length has less than one
             // two-byte frame left once the last byte is dropped, so nothing is imported.
             Bytes b = wav({}, {{"LIST", pattern(20, 3)}, {"data", pattern(1, 5), 0x7FFFF000}});
             b.pop_back();
             return b;
         }(),
         0, 0, {}},
    };
}

class ImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTest, ResultsAndBlock)
{
    const ImportCase& c = GetParam();
    sbf::SbfArchive archive;
    const Bytes existing = existingArchive();
    sbf::MemorySource archiveSource(existing);
    // A successful load answers -1; the three blocks of existingArchive are every case's starting
    // state.
    ASSERT_EQ(archive.loadFrom(archiveSource), -1);

    sbf::MemorySource wavSource(c.file);
    EXPECT_EQ(archive.checkSample(wavSource), c.check);
    EXPECT_EQ(archive.getSampleCount(), 3u);

    // Index 1 puts the new block between the 1-byte and 33-byte samples, so a wrong insertion
    // shows in the offsets.
    EXPECT_EQ(archive.addSample(1, wavSource), c.add);
    if (c.add <= 0) {
        // Nothing changed, not even the offsets found by the load.
        ASSERT_EQ(archive.getSampleCount(), 3u);
        EXPECT_EQ(archive.getSampleOffset(1), 64u);
        return;
    }
    ASSERT_EQ(archive.getSampleCount(), 4u);
    EXPECT_EQ(archive.getSampleSize(1), static_cast<std::uint32_t>(c.add));
    EXPECT_EQ(archive.getType(1), "DATA");
    const auto blockBytes = archive.sample(1)->block();
    EXPECT_EQ(Bytes(blockBytes.begin(), blockBytes.end()), c.block);
    // Bytes 4 and 8 of the block hold the sample rate and byte rate, as laid out by expectedBlock,
    // and the entry's fields must match them.
    EXPECT_EQ(archive.sample(1)->sampleRate, sbf::readU32(c.block, 4));
    EXPECT_EQ(archive.sample(1)->byteRate, sbf::readU32(c.block, 8));
    // Later samples move back by the new block's length.
    EXPECT_EQ(archive.getSampleOffset(0), 0u);
    EXPECT_EQ(archive.getSampleOffset(1), 64u);
    // The 33-byte block moves from 64 and the 100-byte one from 160, each by the new block's
    // length. For 100 bytes of audio that length is 160, giving 224 and 320.
    EXPECT_EQ(archive.getSampleOffset(2), 64u + c.block.size());
    EXPECT_EQ(archive.getSampleOffset(3), 160u + c.block.size());
}

INSTANTIATE_TEST_SUITE_P(Files, ImportTest, ::testing::ValuesIn(importCases()),
                         [](const auto& test) { return test.param.name; });

// 100 bytes of audio give a 160-byte block. The data code is at 16, the length at 20 and 28, and
// the word at 24 equals the first audio word at 32. Bytes from 132, where the audio ends, are
// zeros because the file has nothing after the audio.
TEST(Import, CanonicalFileBlockLayout)
{
    const Bytes audio = pattern(100, 0x40);
    sbf::SbfArchive archive;
    const Bytes file = canonicalWav(audio);
    sbf::MemorySource source(file);
    ASSERT_EQ(archive.addSample(0, source), 100);
    ASSERT_EQ(archive.getSampleCount(), 1u);
    EXPECT_EQ(archive.getSampleOffset(0), 0u);
    const auto b = archive.sample(0)->block();
    ASSERT_EQ(b.size(), 160u);
    EXPECT_EQ(sbf::readU32(b, 16), sbf::kCodeData);
    EXPECT_EQ(sbf::readU32(b, 20), 100u);
    EXPECT_EQ(sbf::readU32(b, 28), 100u);
    EXPECT_EQ(sbf::readU32(b, 24), sbf::readU32(b, 32));
    EXPECT_TRUE(std::all_of(b.begin() + 132, b.end(), [](std::uint8_t v) { return v == 0; }));
}

// Index 3, equal to the count, appends. Indexes 4 and 0xFFFFFFFF lie past the end and are refused
// with 0, leaving sizes and offsets as loaded. Index 0 pushes every old block back by 160.
TEST(Import, InsertionPositions)
{
    const Bytes wavFile = canonicalWav(pattern(100, 0x40));  // a 160-byte block
    struct Case {
        std::uint32_t index;
        std::int32_t result;
        std::vector<std::uint32_t> sizes;
        std::vector<std::uint32_t> offsets;
    };
    for (const Case& c : {Case{0, 100, {100, 1, 33, 100}, {0, 160, 224, 320}},
                          Case{1, 100, {1, 100, 33, 100}, {0, 64, 224, 320}},
                          Case{3, 100, {1, 33, 100, 100}, {0, 64, 160, 320}},
                          Case{4, 0, {1, 33, 100}, {0, 64, 160}},
                          Case{0xFFFFFFFFu, 0, {1, 33, 100}, {0, 64, 160}}}) {
        SCOPED_TRACE(c.index);
        sbf::SbfArchive archive;
        const Bytes existing = existingArchive();
        sbf::MemorySource archiveSource(existing);
        ASSERT_EQ(archive.loadFrom(archiveSource), -1);
        sbf::MemorySource wavSource(wavFile);
        EXPECT_EQ(archive.addSample(c.index, wavSource), c.result);
        ASSERT_EQ(archive.getSampleCount(), c.sizes.size());
        for (std::uint32_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(archive.getSampleSize(i), c.sizes[i]) << i;
            EXPECT_EQ(archive.getSampleOffset(i), c.offsets[i]) << i;
        }
    }
}

// A missing file answers 0 to both calls. 300 bytes of audio check as 308 and make 352-byte blocks
// (32 + 300 rounded up to a multiple of 32), so the saved pair is 704 bytes and the second block
// sits at 352.
TEST(Import, FromFilesAndBackThroughASavedArchive)
{
    TempDir dir;
    const Bytes audio = pattern(300, 0x40);
    writeFile(dir.file("in.wav"), canonicalWav(audio));
    sbf::SbfArchive archive;
    EXPECT_EQ(archive.checkSample(dir.file("missing.wav")), 0);
    EXPECT_EQ(archive.addSample(0, dir.file("missing.wav")), 0);
    EXPECT_EQ(archive.checkSample(dir.file("in.wav")), 308);
    ASSERT_EQ(archive.addSample(0, dir.file("in.wav")), 300);
    ASSERT_EQ(archive.addSample(1, dir.file("in.wav")), 300);

    // Found again by the reader once saved.
    ASSERT_EQ(archive.saveFile(dir.file("out.sbf")), 704);
    sbf::SbfArchive reopened;
    ASSERT_EQ(reopened.loadFile(dir.file("out.sbf")), -1);
    ASSERT_EQ(reopened.getSampleCount(), 2u);
    EXPECT_EQ(reopened.getSampleOffset(1), 352u);
    const auto b = reopened.sample(1)->block();
    EXPECT_EQ(Bytes(b.begin(), b.end()), expectedBlock(audio, {}));
}

// The bytes of prefix, then zeros up to a length too large to hold in a test.
class SparseSource final : public sbf::ByteSource {
public:
    // Reports a size far beyond its stored bytes, so a file claiming a huge data length can be
    // read without allocating it.
    SparseSource(Bytes prefix, std::uint64_t size) : prefix_(std::move(prefix)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) override
    {
        // The count is clamped to what remains before size_. A read at or past the end returns 0
        // bytes, and positions past the prefix read as zero.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), size_ - std::min(pos, size_)));
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = pos + i < prefix_.size() ? prefix_[pos + i] : 0;
        return n;
    }

private:
    Bytes prefix_;
    std::uint64_t size_;
};

// Data lengths the model cannot take even when the file really holds them.
TEST(Import, RefusesDataTooLargeForABlock)
{
    // 0xFFFFFFFF and 0xFFFFFFC1, plus the 32-byte header and rounded up to a multiple of 32, reach
    // 2^32 or beyond. 0x7FFFFFF8 plus the check answer's 8 is 0x80000000, one past the largest
    // int32_t.
    for (const std::uint32_t length : {0x7FFFFFF8u, 0xFFFFFFC1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        SparseSource source(wav({}, {{"data", pattern(20, 5), length}}), 44 + std::uint64_t{length});
        sbf::SbfArchive archive;
        EXPECT_EQ(archive.checkSample(source), 0);
        EXPECT_EQ(archive.addSample(0, source), 0);
        EXPECT_EQ(archive.getSampleCount(), 0u);
    }
}

} // namespace
