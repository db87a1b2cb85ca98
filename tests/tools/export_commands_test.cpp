// export and export-all: the images written, and that no failure leaves a
// partial WAV file behind.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

namespace tooltest {
namespace {

using testing::HasSubstr;

// Each test gets a TempDir whose game.sbf holds three blocks of different sizes, two of them built
// with header options other than the default. Every expectation is compared with exportImage of
// the same blocks.
class ExportTest : public testing::Test {
protected:
    void SetUp() override { writeFile(archive, concat({blocks[0], blocks[1], blocks[2]})); }

    TempDir dir;
    const std::string archive = dir / "game.sbf";
    // The second one's chunk code is not "data": its image is mended.
    const std::vector<Bytes> blocks = {block(audio(1000, 1)), block(audio(20, 2), {kJunk}),
                                       block(audio(333, 3), {kNoCode, 8000, 16000})};
};

// Each export must match exportImage of its block exactly and must print nothing on success.
TEST_F(ExportTest, WritesEachSamplesImageByteForByte)
{
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string out = dir / ("out" + std::to_string(i) + ".wav");
        const RunResult r = runTool({"export", archive, std::to_string(i), out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(readFile(out), exportImage(blocks[i])) << "sample " << i;
    }
    const Bytes mended = readFile(dir / "out1.wav");
    // In the canonical 44-byte WAV header the data chunk id sits at byte 36 and its length at byte
    // 40. The written file has "data" there with length 20, the size of audio(20, 2), even though
    // the block was built with kJunk.
    EXPECT_EQ(Bytes(mended.begin() + 36, mended.begin() + 48), (Bytes{'d', 'a', 't', 'a', 20, 0, 0, 0, 1, 0, 0, 0}));
}

// The old 5000-byte file is longer than the 1052-byte image, so an exact match shows the file was
// replaced rather than overwritten in place with old trailing bytes left over.
TEST_F(ExportTest, ReplacesAnExistingFile)
{
    const std::string out = dir / "Sample 0.wav";
    writeFile(out, Bytes(5000, 0x55));
    ASSERT_EQ(runTool({"export", archive, "0", out}).status, 0);
    EXPECT_EQ(readFile(out), exportImage(blocks[0]));
}

// Index 3 of 3 samples fails before any output file is created.
TEST_F(ExportTest, IndexOutOfRangeFailsWithoutWritingAFile)
{
    const RunResult r = runTool({"export", archive, "3", dir / "x.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: sample index 3 is out of range: " + archive + " (3 samples)\n");
    EXPECT_FALSE(fileExists(dir / "x.wav"));
}

// Loading fails first, so no output file is created.
TEST_F(ExportTest, UnreadableArchiveFailsWithoutWritingAFile)
{
    writeFile(archive, concat({blocks[0], header(0)}));
    const RunResult r = runTool({"export", archive, "0", dir / "x.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Loading SBF File: " + archive + ": "));
    EXPECT_FALSE(fileExists(dir / "x.wav"));
}

// export does not create missing folders; the error carries the system's text for the missing
// directory.
TEST_F(ExportTest, UnwritableDestinationSaysErrorExporting)
{
    const std::string out = dir / "no such folder/x.wav";
    const RunResult r = runTool({"export", archive, "0", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: Error Exporting Sample: " + out + ": No such file or directory\n");
}

// The 512-byte limit is below the 1052-byte image, so the write fails partway, and the old
// 300-byte file must survive intact.
TEST_F(ExportTest, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string out = dir / "keep.wav";
    const Bytes old(300, 0x42);
    writeFile(out, old);

    // The 1052-byte image cannot be written whole.
    const RunResult r = runTool({"export", archive, "0", out}, withFileSizeLimit(512));

    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Exporting Sample: " + out));
    EXPECT_EQ(readFile(out), old);
    // Exactly these two names, so no temporary file was left beside keep.wav.
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"game.sbf", "keep.wav"}));
}

// export-all creates both levels of "sounds/all of them", spaces included, and names the files
// "Sample <index>.wav" counting from 0.
TEST_F(ExportTest, ExportAllWritesEverySampleIntoANewFolder)
{
    const std::string folder = dir / "sounds/all of them";
    const RunResult r = runTool({"export-all", archive, folder});

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{"Sample 0.wav", "Sample 1.wav", "Sample 2.wav"}));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(readFile(folder + "/Sample " + std::to_string(i) + ".wav"), exportImage(blocks[i]));
}

TEST_F(ExportTest, ExportAllIntoAnExistingFolderReplacesOnlyItsOwnNames)
{
    const std::string folder = dir / "out";
    std::filesystem::create_directory(folder);
    writeFile(folder + "/Sample 1.wav", Bytes(10, 1));
    writeFile(folder + "/notes.txt", Bytes(10, 2));

    // A trailing slash on the folder is accepted.
    ASSERT_EQ(runTool({"export-all", archive, folder + "/"}).status, 0);

    EXPECT_EQ(readFile(folder + "/Sample 1.wav"), exportImage(blocks[1]));
    EXPECT_EQ(readFile(folder + "/notes.txt"), Bytes(10, 2));
    // Four entries: the three samples plus notes.txt, which is left alone.
    EXPECT_EQ(listFolder(folder).size(), 4u);
}

TEST_F(ExportTest, ExportAllStopsAtAFailureKeepingEveryEarlierFileWhole)
{
    // Images of 72 and 105 bytes fit the limit; the third, 385 bytes, does not.
    writeFile(archive, concat({block(audio(20, 1)), block(audio(53, 2)), block(audio(333, 3)), block(audio(4, 4))}));
    const std::string folder = dir / "out";

    const RunResult r = runTool({"export-all", archive, folder}, withFileSizeLimit(200));

    EXPECT_EQ(r.status, 1);
    // Only sample 2 is reported, with the system's "File too large" text.
    EXPECT_EQ(r.err, "sbftool: Error Exporting Sample: " + folder + "/Sample 2.wav: File too large\n");
    // Samples are written several at a time: the one after the failure may
    // be there too, but whole.
    const std::vector<std::string> written = listFolder(folder);
    // Samples 0 and 1 must be present, sample 3 may be, and sample 2 never is.
    EXPECT_THAT(written, testing::IsSubsetOf({"Sample 0.wav", "Sample 1.wav", "Sample 3.wav"}));
    EXPECT_THAT(written, testing::IsSupersetOf({"Sample 0.wav", "Sample 1.wav"}));
    EXPECT_EQ(readFile(folder + "/Sample 0.wav"), exportImage(block(audio(20, 1))));
    EXPECT_EQ(readFile(folder + "/Sample 1.wav"), exportImage(block(audio(53, 2))));
    if (fileExists(folder + "/Sample 3.wav")) {
        EXPECT_EQ(readFile(folder + "/Sample 3.wav"), exportImage(block(audio(4, 4))));
    }
}

TEST_F(ExportTest, ExportAllNamesTheFileThatCannotBePutInPlace)
{
    // A folder where Sample 1.wav should go: written, but never renamed.
    const std::string folder = dir / "out";
    // The directory has a child, so it stays in place.
    std::filesystem::create_directories(folder + "/Sample 1.wav/inside");

    const RunResult r = runTool({"export-all", archive, folder});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: Error Exporting Sample: " + folder + "/Sample 1.wav: Is a directory\n");
    // Earlier files are whole, later ones absent, no temporary file left.
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{"Sample 0.wav", "Sample 1.wav"}));
    EXPECT_EQ(readFile(folder + "/Sample 0.wav"), exportImage(blocks[0]));
}

TEST_F(ExportTest, CutOffSampleExportsItsMissingTailAsZeros)
{
    // The second block is cut at 500 of its bytes and is the last one in the archive. Both export
    // and export-all must pad the missing tail with zeros up to the block's full size, giving the
    // same image.
    const Bytes whole = block(audio(3000, 5));
    const Bytes cut(whole.begin(), whole.begin() + 500);
    writeFile(archive, concat({blocks[0], cut}));
    Bytes zeroed = cut;
    zeroed.resize(whole.size(), 0);

    ASSERT_EQ(runTool({"export", archive, "1", dir / "one.wav"}).status, 0);
    ASSERT_EQ(runTool({"export-all", archive, dir / "all"}).status, 0);

    EXPECT_EQ(readFile(dir / "one.wav"), exportImage(zeroed));
    EXPECT_EQ(readFile(dir / "all/Sample 1.wav"), exportImage(zeroed));
}

TEST_F(ExportTest, ExportAllShowsProgressOnlyOnATerminal)
{
    RunOptions watched;
    watched.stderrTerminal = true;
    const RunResult r = runTool({"export-all", archive, dir / "out"}, watched);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The terminal turns the final newline into CR LF.
    EXPECT_TRUE(r.err.starts_with("\rsbftool: exporting 0/3")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\rsbftool: exporting 3/3\r\n")) << r.err;
    // Without a terminal, a second run into the same folder prints nothing, even though it
    // replaces the three files.
    EXPECT_EQ(runTool({"export-all", archive, dir / "out"}).err, "");
}

// All 40 images are larger than the 100-byte limit. Only Sample 0's error is printed, once, and
// the folder exists but holds nothing.
TEST_F(ExportTest, ExportAllReportsTheLowestFailingFileOnce)
{
    // Every image is too large, and the writers all fail at once.
    Bytes many;
    for (int i = 0; i < 40; ++i) {
        const Bytes b = block(audio(300, 1));
        many.insert(many.end(), b.begin(), b.end());
    }
    writeFile(archive, many);
    const std::string folder = dir / "out";

    const RunResult r = runTool({"export-all", archive, folder}, withFileSizeLimit(100));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: Error Exporting Sample: " + folder + "/Sample 0.wav: File too large\n");
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{});
}

// 40 bytes of 0xEE form no block, so loading fails before the folder would be created.
TEST_F(ExportTest, ExportAllOfAnUnreadableArchiveCreatesNoFolder)
{
    writeFile(archive, concat({Bytes(40, 0xEE)}));
    const RunResult r = runTool({"export-all", archive, dir / "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Error Loading SBF File: " + archive));
    EXPECT_FALSE(fileExists(dir / "out"));
}

// The destination is the archive file itself, so creating the folder fails and the archive bytes
// stay as they were.
TEST_F(ExportTest, ExportAllIntoAFileInsteadOfAFolderFails)
{
    const RunResult r = runTool({"export-all", archive, archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: cannot create folder: " + archive));
    EXPECT_EQ(readFile(archive), concat({blocks[0], blocks[1], blocks[2]}));
}

// 20000 small blocks make export-all run long enough to interrupt; interruptWhen is given a check
// that Sample 0.wav exists.
TEST(ExportAllInterrupted, StopsBetweenFilesLeavingOnlyCompleteOnes)
{
    TempDir dir;
    constexpr std::size_t kCount = 20000;
    const Bytes one = block(audio(32, 1));
    Bytes archive;
    for (std::size_t i = 0; i < kCount; ++i)
        archive.insert(archive.end(), one.begin(), one.end());
    writeFile(dir / "big.sbf", archive);
    const std::string folder = dir / "out";
    RunOptions options;
    options.interruptWhen = [&] { return fileExists(folder + "/Sample 0.wav"); };

    const RunResult r = runTool({"export-all", dir / "big.sbf", folder}, options);

    // 128 + SIGINT is the status of a program that ends on an interrupt.
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_THAT(r.err, HasSubstr("sbftool: interrupted after "));
    const std::vector<std::string> names = listFolder(folder);
    // Fewer than all 20000 files shows that the run stopped early.
    EXPECT_LT(names.size(), kCount);
    // Each index from 0 to n−1 must appear exactly once, so the n names form a prefix with no
    // gaps. A temporary file would take one of the slots and leave some Sample name missing.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Sample 0 to Sample n-1, each whole; no temporary file.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Sample " + std::to_string(i) + ".wav"), 1) << i;
        EXPECT_EQ(readFile(folder + "/" + names[i]), exportImage(one)) << names[i];
    }
}

} // namespace
} // namespace tooltest
