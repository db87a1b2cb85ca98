// A block cut off by the end of the file: the bytes present are held, the
// rest are zeros that appear only where the block is written out.
#include "byte_builders.h"
#include "sample_file.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <gtest/gtest.h>

namespace {

using namespace sbftest;

// One cut-off case. The header declares size bytes of audio, but the file ends dataPresent bytes
// after the header.
struct CutCase {
    const char* name;
    std::string chunkCode;
    std::uint32_t size;
    std::size_t dataPresent; // bytes of data left after the header
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutOffBlockTest : public ::testing::TestWithParam<CutCase> {};

// A whole block of 40 comes first, so the cut block is sample 1 and not the start of the file.
// whole is the block as it should be written out: the bytes present, then zeros up to the rounded
// length that size gives.
TEST_P(CutOffBlockTest, SaveAndExportWriteTheMissingTailAsZeros)
{
    const CutCase& c = GetParam();
    HeaderFields fields;
    fields.chunkCode = c.chunkCode;
    fields.size = c.size;
    const Bytes first = block(40);
    const Bytes cut = concat({header(fields), pattern(c.dataPresent, 0x40)});
    const Bytes file = concat({first, cut});
    Bytes whole = cut;
    // In Whole, a size-100 block takes 160 bytes and the 128 bytes after the header already fill
    // it, so nothing is added. In CutInFill all the audio is present and only fill bytes become
    // zeros.
    whole.resize(roundedBlockLength(c.size), 0);

    TempDir dir;
    writeFile(dir / "in.sbf", file);
    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFile(dir / "in.sbf"), -1);
    ASSERT_EQ(archive.getSampleCount(), 2u);
    EXPECT_EQ(archive.getSampleSize(1), c.size);
    // The declared size stays as loaded, while the held block keeps only the bytes read.
    EXPECT_EQ(archive.sample(1)->block().size(), cut.size()) << "only the bytes present are held";

    // Saving must write the zero tail, so the output file is longer than the input.
    ASSERT_GT(archive.saveFile(dir / "out.sbf"), 0);
    EXPECT_EQ(readFile(dir / "out.sbf"), concat({first, whole}));

    const Bytes image = exportImage(whole);
    // The file export and the buffer export are both checked against one image built from the
    // padded block.
    EXPECT_EQ(sbf::exportSampleFile(archive, 1, dir / "out.wav").ok, true);
    EXPECT_EQ(readFile(dir / "out.wav"), image);
    // The in-memory image agrees with the file.
    Bytes buffer(image.size(), 0);
    EXPECT_EQ(archive.exportSample(1, buffer), image.size());
    EXPECT_EQ(buffer, image);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutOffBlockTest,
                         ::testing::Values(CutCase{"Whole", "data", 100, 128},
                                           CutCase{"CutInData", "data", 5000, 77},
                                           CutCase{"OnlyTheHeader", "data", 5000, 0},
                                           CutCase{"CutInFill", "data", 100, 110},
                                           CutCase{"MendedCut", "JUNK", 3000, 10},
                                           CutCase{"MendedCutInsideFirstWord", "JUNK", 3000, 2},
                                           CutCase{"MendedTinyWhole", "LIST", 2, 32}),
                         [](const auto& test) { return std::string(test.param.name); });

// A block cut off after 20 of its 300 bytes gets a sample inserted before it and is then moved
// back to the front. Saving must still write its full rounded length, and the next offset must
// count the zeros that were never held.
TEST(CutOffBlock, EditsAroundItKeepItsImpliedTail)
{
    const Bytes cut = concat({header(HeaderFields{.size = 300}), pattern(20, 0x50)});
    sbf::SbfArchive archive;
    sbf::MemorySource source(cut);
    ASSERT_EQ(archive.loadFrom(source), -1);
    const Bytes wav = canonicalWav(pattern(10, 0x60));
    sbf::MemorySource wavSource(wav);
    // Adding at index 0 makes the cut block sample 1; moveSampleUp(1) puts it back at index 0.
    ASSERT_GT(archive.addSample(0, wavSource), 0);
    archive.moveSampleUp(1);

    TempDir dir;
    ASSERT_GT(archive.saveFile(dir / "out.sbf"), 0);
    Bytes whole = cut;
    whole.resize(roundedBlockLength(300), 0);
    const Bytes saved = readFile(dir / "out.sbf");
    ASSERT_GE(saved.size(), whole.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(whole.size())), whole);
    // The offset of sample 1 equals the padded length, not the 20 bytes held plus the header.
    EXPECT_EQ(archive.getSampleOffset(1), whole.size());
}

// A source that shrinks after it was opened: it still claims its first
// length but holds only `holds` bytes.
class ShrunkSource final : public sbf::ByteSource {
public:
    // size() keeps reporting the full length while readAt goes through a MemorySource over only
    // the first holds bytes. A read near the end therefore gets whatever a MemorySource gives past
    // its end.
    ShrunkSource(Bytes bytes, std::size_t holds) : bytes_(std::move(bytes)), holds_(holds) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) override
    {
        sbf::MemorySource now(std::span<const std::uint8_t>(bytes_).first(holds_));
        return now.readAt(pos, dst);
    }

private:
    Bytes bytes_;
    std::size_t holds_;
};

struct ShrinkCase {
    const char* name;
    sbf::LoadScope scope;
    std::size_t holds;
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShrinkTest : public ::testing::TestWithParam<ShrinkCase> {};

// loadFrom returns 0 on failure. The failure must be reported as FileChanged rather than as
// running out of memory.
TEST_P(ShrinkTest, SaysTheFileChangedNotThatMemoryRanOut)
{
    const ShrinkCase& c = GetParam();
    ShrunkSource source(concat({block(100), junk(50), block(40), block(300)}), c.holds);
    sbf::SbfArchive archive;
    EXPECT_EQ(archive.loadFrom(source, c.scope), 0);
    EXPECT_EQ(archive.loadFailure().walk.error, sbf::WalkError::FileChanged);
    EXPECT_TRUE(sbf::describe(archive.loadFailure()).starts_with("the file changed while it was read"))
        << sbf::describe(archive.loadFailure());
}

// Each case cuts the file at a different point and loads it with a different scope, so the
// shortfall is met either during the whole read, during the header walk, or during the single
// block read that headersAnd asks for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkTest,
    ::testing::Values(ShrinkCase{"WholeLoad", sbf::LoadScope::everything(), 200},
                      ShrinkCase{"HeadersAtAHeader", sbf::LoadScope::headersOnly(), 180},
                      ShrinkCase{"HeadersInJunk", sbf::LoadScope::headersOnly(), 200},
                      ShrinkCase{"TheOneBlockRead", sbf::LoadScope::headersAnd(2), 400}),
    [](const auto& test) { return std::string(test.param.name); });

// headersAnd(1) walks every header but holds the block of sample 1 only.
TEST(HeaderOnlyLoad, KnowsEverySampleButCannotBeSaved)
{
    const Bytes blocks[] = {block(100), block(40, 0x30), block(300, 0x50)};
    const Bytes file = concat({blocks[0], junk(7), blocks[1], blocks[2]});
    sbf::MemorySource source(file);
    sbf::SbfArchive archive;
    ASSERT_EQ(archive.loadFrom(source, sbf::LoadScope::headersAnd(1)), -1);
    ASSERT_EQ(archive.getSampleCount(), 3u);
    // That is 160 bytes for block(100), 7 bytes of junk and 96 bytes for block(40).
    EXPECT_EQ(archive.getSampleOffset(2), 160u + 7 + 96);
    EXPECT_EQ(archive.getSampleSize(2), 300u);
    EXPECT_TRUE(archive.sample(0)->block().empty());
    const auto held = archive.sample(1)->block();
    EXPECT_EQ(Bytes(held.begin(), held.end()), blocks[1]);

    TempDir dir;
    Bytes buffer(400, 0);
    // Exporting a sample whose block was never read writes nothing and returns 0.
    EXPECT_EQ(archive.exportSample(0, buffer), 0u) << "the audio of sample 0 was never read";
    // A save that cannot write every block returns 0 and creates no file.
    EXPECT_EQ(archive.saveFile(dir / "out.sbf"), 0);
    EXPECT_FALSE(fileExists(dir / "out.sbf"));
}

} // namespace
