// An archive opened from its headers with its entries sharing the open file,
// as the editor opens one: every block read when asked, edits, saves (over
// the very file too) and recovery copies giving exactly what the whole load
// gives, and a file that shrank under it refused with a clear reason,
// leaving every file as it was.
#include "archive_walk.h"
#include "block_read.h"
#include "byte_builders.h"
#include "recovery_copy.h"
#include "sample_file.h"
#include "sbf_archive.h"
#include "untidy_archives.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace sbftest;

bool openShared(sbf::SbfArchive& archive, const std::string& path)
{
    return archive.loadFile(std::make_shared<sbf::FileSource>(path), sbf::LoadScope::headersOnly()) == -1;
}

Bytes heldBytes(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The rate command's edit: the block on its own, declaring another rate.
void setRate(sbf::SbfArchive& archive, std::uint32_t index, std::uint32_t rate)
{
    sbf::SampleEntry changed = sbf::blockEntry(sbf::wholeBlock(*archive.sample(index)));
    ASSERT_NE(changed.stored, nullptr);
    ASSERT_TRUE(sbf::declareRate(changed, rate, *sbf::byteRateFor(changed, rate)));
    archive.extractSample(index);
    ASSERT_TRUE(archive.insertSample(index, std::move(changed)));
}

struct Edit {
    const char* name;
    std::function<void(sbf::SbfArchive&)> apply;
};

// Each edit leaves some blocks in the file and moves or replaces others.
std::vector<Edit> edits()
{
    return {
        {"none", [](sbf::SbfArchive&) {}},
        {"move", [](sbf::SbfArchive& a) { a.moveSampleDown(0); }},
        {"remove", [](sbf::SbfArchive& a) { a.removeSample(1); }},
        {"replace", [](sbf::SbfArchive& a) {
             const std::vector<std::int16_t> frames{1, -2, 3, -4, 5};
             ASSERT_GT(a.replaceDecodedSample(a.getSampleCount() - 1, frames, 11025), 0);
         }},
        {"set rate", [](sbf::SbfArchive& a) { setRate(a, 0, 8000); }},
        // Removed, then put back where it was, as an undo does.
        {"undo", [](sbf::SbfArchive& a) {
             sbf::SampleEntry taken = a.extractSample(1);
             a.moveSampleUp(a.getSampleCount() - 1);
             a.moveSampleDown(a.getSampleCount() - 2);
             ASSERT_TRUE(a.insertSample(1, std::move(taken)));
         }},
    };
}

class SharedFile : public ::testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override
    {
        bytes_ = GetParam().build();
        writeFile(path_, bytes_);
        sbf::MemorySource source(bytes_);
        ASSERT_EQ(whole_.loadFrom(source), -1);
        ASSERT_TRUE(openShared(lazy_, path_));
        ASSERT_EQ(lazy_.getSampleCount(), whole_.getSampleCount());
    }

    TempDir dir_;
    const std::string path_ = dir_.file("in.sbf");
    Bytes bytes_;
    sbf::SbfArchive whole_;
    sbf::SbfArchive lazy_;
};

TEST_P(SharedFile, ReadsEachBlockAsTheWholeLoadHoldsIt)
{
    for (std::uint32_t i = 0; i < lazy_.getSampleCount(); ++i) {
        const sbf::SampleEntry& entry = *lazy_.sample(i);
        EXPECT_EQ(entry.stored, nullptr) << "block " << i << " was read at open";
        const sbf::BlockBytes read = sbf::readBlock(entry);
        ASSERT_TRUE(read.ok()) << i;
        EXPECT_EQ(heldBytes(read.bytes), heldBytes(whole_.sample(i)->block())) << i;
        EXPECT_EQ(sbf::wholeBlock(entry), sbf::wholeBlock(*whole_.sample(i))) << i;
        ASSERT_TRUE(sbf::exportSampleFile(lazy_, i, dir_ / "lazy.wav").ok);
        ASSERT_TRUE(sbf::exportSampleFile(whole_, i, dir_ / "whole.wav").ok);
        EXPECT_EQ(readFile(dir_ / "lazy.wav"), readFile(dir_ / "whole.wav")) << i;
    }
}

TEST_P(SharedFile, EditsSaveWhatTheWholeLoadSaves)
{
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        sbf::SbfArchive whole;
        sbf::SbfArchive lazy;
        sbf::MemorySource source(bytes_);
        ASSERT_EQ(whole.loadFrom(source), -1);
        ASSERT_TRUE(openShared(lazy, path_));
        edit.apply(whole);
        edit.apply(lazy);
        ASSERT_GT(whole.saveFile(dir_ / "whole.sbf"), 0);
        bool changed = true;
        ASSERT_GT(lazy.saveFile(dir_ / "lazy.sbf", {}, changed), 0);
        EXPECT_FALSE(changed);
        EXPECT_EQ(readFile(dir_ / "lazy.sbf"), readFile(dir_ / "whole.sbf"));
    }
}

// The blocks still come from the file as opened, read through the open
// descriptor while the new file is renamed over its name.
TEST_P(SharedFile, SavesOverItsOwnFileTwice)
{
    lazy_.moveSampleDown(0);
    whole_.moveSampleDown(0);
    ASSERT_GT(whole_.saveFile(dir_ / "whole.sbf"), 0);
    const Bytes expected = readFile(dir_ / "whole.sbf");
    ASSERT_GT(lazy_.saveFile(path_), 0);
    EXPECT_EQ(readFile(path_), expected);
    ASSERT_GT(lazy_.saveFile(path_), 0);
    EXPECT_EQ(readFile(path_), expected);
    // And the blocks it reads are still the ones opened.
    for (std::uint32_t i = 0; i < lazy_.getSampleCount(); ++i)
        EXPECT_EQ(sbf::wholeBlock(*lazy_.sample(i)), sbf::wholeBlock(*whole_.sample(i))) << i;
}

TEST_P(SharedFile, RecoveryCopyHoldsWhatASaveWrites)
{
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(dir_ / "recovery"));
    const auto held = lazy_.heldBlocks();
    ASSERT_TRUE(held);
    ASSERT_TRUE(copy.write(*held, {}));
    ASSERT_GT(whole_.saveFile(dir_ / "whole.sbf"), 0);
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copy.folder())), readFile(dir_ / "whole.sbf"));

    // Again after edits: untouched blocks come from the last copy, the rest
    // from the archive's file and from memory.
    for (sbf::SbfArchive* archive : {&lazy_, &whole_}) {
        archive->moveSampleDown(0);
        setRate(*archive, archive->getSampleCount() - 1, 12345);
    }
    ASSERT_TRUE(copy.write(*lazy_.heldBlocks(), {}));
    ASSERT_GT(whole_.saveFile(dir_ / "whole.sbf"), 0);
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copy.folder())), readFile(dir_ / "whole.sbf"));
    sbf::SbfArchive restored;
    ASSERT_EQ(restored.loadFile(sbf::recoveryArchivePath(copy.folder())), -1);
    EXPECT_EQ(restored.getSampleCount(), whole_.getSampleCount());
}

INSTANTIATE_TEST_SUITE_P(Archives, SharedFile, ::testing::ValuesIn(archiveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program cuts the file in half after it was opened.
class ShrunkSharedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_ = concat({block(4000, 0x10), block(6000, 0x20), block(8000, 0x30)});
        writeFile(path_, bytes_);
        ASSERT_TRUE(openShared(archive_, path_));
        ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(bytes_.size() / 2)), 0);
        cut_ = readFile(path_);
    }

    TempDir dir_;
    const std::string path_ = dir_.file("in.sbf");
    Bytes bytes_;
    Bytes cut_;
    sbf::SbfArchive archive_;
};

TEST_F(ShrunkSharedFile, SaveFailsAndLeavesEveryFileAsItWas)
{
    writeFile(dir_ / "out.sbf", block(9));
    for (const std::string& target : {dir_ / "out.sbf", path_}) {
        bool changed = false;
        EXPECT_EQ(archive_.saveFile(target, {}, changed), 0) << target;
        EXPECT_TRUE(changed) << target;
    }
    EXPECT_EQ(readFile(dir_ / "out.sbf"), block(9));
    EXPECT_EQ(readFile(path_), cut_);
    EXPECT_EQ(dir_.entries().size(), 2u) << "a temporary file stayed behind";
    EXPECT_EQ(archive_.getSampleCount(), 3u);
}

// Even the blocks still there: who cut the file may have written it too.
TEST_F(ShrunkSharedFile, ReadsAndExportsSayTheFileChanged)
{
    EXPECT_EQ(sbf::readBlock(*archive_.sample(0)).status, sbf::BlockRead::FileChanged);
    EXPECT_EQ(sbf::readBlock(*archive_.sample(2)).status, sbf::BlockRead::FileChanged);
    EXPECT_TRUE(sbf::wholeBlock(*archive_.sample(2)).empty());
    const sbf::FileWriteResult exported = sbf::exportSampleFile(archive_, 2, dir_ / "two.wav");
    EXPECT_FALSE(exported.ok);
    EXPECT_EQ(exported.reason, sbf::describe(sbf::WalkError::FileChanged));
    EXPECT_FALSE(fileExists(dir_ / "two.wav"));
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(dir_ / "recovery"));
    EXPECT_FALSE(copy.write(*archive_.heldBlocks(), {}));
}

// Rewritten in place at the same length: only the modification time tells,
// and the bytes read now are not the blocks opened.
TEST(RewrittenSharedFile, IsRefusedAsAFileThatShrank)
{
    TempDir dir;
    const std::string path = dir / "in.sbf";
    writeFile(path, concat({block(400, 0x10), block(600, 0x20)}));
    sbf::SbfArchive archive;
    ASSERT_TRUE(openShared(archive, path));
    const Bytes theirs = concat({block(600, 0x30), block(400, 0x40)});
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
    // Far enough from the open's own time for any file system's clock.
    struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
    ASSERT_EQ(::futimens(fd, later), 0);
    ::close(fd);

    EXPECT_EQ(sbf::readBlock(*archive.sample(0)).status, sbf::BlockRead::FileChanged);
    bool changed = false;
    EXPECT_EQ(archive.saveFile(dir / "out.sbf", {}, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(fileExists(dir / "out.sbf"));
    EXPECT_FALSE(sbf::exportSampleFile(archive, 1, dir / "one.wav").ok);
    EXPECT_FALSE(fileExists(dir / "one.wav"));
    EXPECT_EQ(readFile(path), theirs);
}

// Undo steps keep entries after the archive moved on: the file stays open
// for them, even once its name is gone.
TEST(SharedFileEntries, KeepTheFileOpenForThemselves)
{
    TempDir dir;
    const Bytes second = block(500, 0x20);
    writeFile(dir / "in.sbf", concat({block(300, 0x10), second}));
    sbf::SampleEntry kept;
    {
        sbf::SbfArchive archive;
        ASSERT_TRUE(openShared(archive, dir / "in.sbf"));
        kept = archive.extractSample(1);
    }
    ASSERT_EQ(::unlink((dir / "in.sbf").c_str()), 0);
    EXPECT_EQ(sbf::wholeBlock(kept), second);
    sbf::SbfArchive other;
    ASSERT_TRUE(other.insertSample(0, std::move(kept)));
    ASSERT_GT(other.saveFile(dir / "out.sbf"), 0);
    EXPECT_EQ(readFile(dir / "out.sbf"), second);
}

} // namespace
