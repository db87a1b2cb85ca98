// Work that leaves the audio in the archive's file: a headers-only load, then
// saves, exports and unpacks that copy the blocks from the file still open.
// Each must write exactly what the same work writes from a whole load, by
// copy_file_range and by the buffered copy alike, and must refuse, leaving
// nothing partial, when the file shrinks under it.
#include "archive_folder.h"
#include "batch_export.h"
#include "byte_builders.h"
#include "untidy_archives.h"
#include "range_copy.h"
#include "sample_file.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace sbftest;

// The archive's file opened and loaded headers-only, as the tool does it.
struct OpenArchive {
    explicit OpenArchive(const std::string& path) : file(path)
    {
        loaded = archive.loadFile(file, sbf::LoadScope::headersOnly()) != 0;
    }
    sbf::FileSource file;
    sbf::SbfArchive archive;
    bool loaded = false;
};

std::vector<std::string> wavNames(std::uint32_t count)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(sbf::sampleLabel(i) + ".wav");
    return names;
}

class SourceCopy : public ::testing::TestWithParam<std::tuple<ArchiveCase, sbf::CopyMethod>> {
protected:
    void SetUp() override
    {
        bytes_ = std::get<0>(GetParam()).build();
        method_ = std::get<1>(GetParam());
        writeFile(path_, bytes_);
        sbf::MemorySource source(bytes_);
        ASSERT_EQ(whole_.loadFrom(source), -1);
    }

    TempDir dir_;
    const std::string path_ = dir_.file("in.sbf");
    Bytes bytes_;
    sbf::CopyMethod method_ = sbf::CopyMethod::Kernel;
    sbf::SbfArchive whole_;
};

TEST_P(SourceCopy, SaveAfterAnEditMatchesTheWholeLoad)
{
    OpenArchive open(path_);
    ASSERT_TRUE(open.loaded);
    ASSERT_EQ(open.archive.getSampleCount(), whole_.getSampleCount());
    // The first block moves down, the middle ones keep their place.
    open.archive.moveSampleDown(0);
    whole_.moveSampleDown(0);
    sbf::RangeCopier copier(open.file.fd(), method_);
    ASSERT_GT(open.archive.saveFile(dir_ / "copied.sbf", {}, copier), 0);
    ASSERT_GT(whole_.saveFile(dir_ / "whole.sbf"), 0);
    EXPECT_EQ(readFile(dir_ / "copied.sbf"), readFile(dir_ / "whole.sbf"));
    EXPECT_FALSE(copier.sourceChanged());
    // Without the file the blocks are not there to save.
    EXPECT_EQ(open.archive.saveFile(dir_ / "nowhere.sbf"), 0);
    EXPECT_FALSE(fileExists(dir_ / "nowhere.sbf"));
}

TEST_P(SourceCopy, ExportedFilesMatchTheWholeLoad)
{
    OpenArchive open(path_);
    ASSERT_TRUE(open.loaded);
    const std::string copied = dir_ / "copied";
    std::filesystem::create_directory(copied);
    sbf::RangeCopier copier(open.file.fd(), method_);
    const auto names = wavNames(open.archive.getSampleCount());
    const auto result =
        sbf::exportSamples(open.archive, copied, [&names](std::uint32_t i) { return names[i]; }, &copier, {});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.done, names.size());
    EXPECT_EQ(listFolder(copied), [&] {
        auto sorted = names;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(sbf::exportSampleFile(whole_, i, dir_ / "one.wav").ok);
        EXPECT_EQ(readFile(copied + "/" + names[i]), readFile(dir_ / "one.wav")) << names[i];
    }
}

TEST_P(SourceCopy, UnpackedFolderMatchesTheWholeLoad)
{
    OpenArchive open(path_);
    ASSERT_TRUE(open.loaded);
    sbf::RangeCopier copier(open.file.fd(), method_);
    const std::string copied = dir_ / "copied";
    const std::string whole = dir_ / "whole";
    ASSERT_TRUE(sbf::unpackArchive(open.archive, copied, {}, {}, &copier).ok);
    ASSERT_TRUE(sbf::unpackArchive(whole_, whole).ok);
    const auto files = listFolder(whole);
    ASSERT_EQ(listFolder(copied), files);
    for (const auto& name : files)
        EXPECT_EQ(readFile(copied + "/" + name), readFile(whole + "/" + name)) << name;
}

// Pack of what unpack wrote, each block written as it is ready: the saved
// form of the whole load.
TEST_P(SourceCopy, PackedToAFileMatchesTheWholeLoad)
{
    if (method_ != sbf::CopyMethod::Kernel)
        GTEST_SKIP() << "pack always copies through the kernel where it can";
    const std::string folder = dir_ / "folder";
    ASSERT_TRUE(sbf::unpackArchive(whole_, folder).ok);
    const sbf::FolderResult packed = sbf::packFolderToFile(folder, dir_ / "packed.sbf");
    ASSERT_TRUE(packed.ok) << sbf::describe(packed);
    ASSERT_GT(whole_.saveFile(dir_ / "whole.sbf"), 0);
    EXPECT_EQ(readFile(dir_ / "packed.sbf"), readFile(dir_ / "whole.sbf"));
}

INSTANTIATE_TEST_SUITE_P(Archives, SourceCopy,
                         ::testing::Combine(::testing::ValuesIn(archiveCases()),
                                            ::testing::Values(sbf::CopyMethod::Kernel, sbf::CopyMethod::Buffered)),
                         [](const auto& testInfo) {
                             return std::string(std::get<0>(testInfo.param).name) +
                                    (std::get<1>(testInfo.param) == sbf::CopyMethod::Kernel ? "_Kernel" : "_Buffered");
                         });

// The file loses its second half between the walk and the copy, as when
// another program truncates it in place.
class ShrunkSource : public ::testing::TestWithParam<sbf::CopyMethod> {
protected:
    void SetUp() override
    {
        bytes_ = concat({block(4000, 0x10), block(6000, 0x20), block(8000, 0x30)});
        writeFile(path_, bytes_);
        open_ = std::make_unique<OpenArchive>(path_);
        ASSERT_TRUE(open_->loaded);
        ASSERT_EQ(::truncate(path_.c_str(), 4032 + 3000), 0);
    }

    TempDir dir_;
    const std::string path_ = dir_.file("in.sbf");
    Bytes bytes_;
    std::unique_ptr<OpenArchive> open_;
};

TEST_P(ShrunkSource, SaveFailsAndKeepsTheOldFile)
{
    const std::string target = dir_ / "out.sbf";
    const Bytes old = {1, 2, 3};
    writeFile(target, old);
    sbf::RangeCopier copier(open_->file.fd(), GetParam());
    EXPECT_EQ(open_->archive.saveFile(target, {}, copier), 0);
    EXPECT_TRUE(copier.sourceChanged());
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"in.sbf", "out.sbf"}));
}

TEST_P(ShrunkSource, ExportKeepsTheFilesBeforeAndNothingOfTheCutOne)
{
    const std::string folder = dir_ / "out";
    std::filesystem::create_directory(folder);
    sbf::RangeCopier copier(open_->file.fd(), GetParam());
    const auto names = wavNames(3);
    const auto result =
        sbf::exportSamples(open_->archive, folder, [&names](std::uint32_t i) { return names[i]; }, &copier, {});
    EXPECT_EQ(result.outcome, sbf::BatchExportResult::Outcome::SourceChanged);
    EXPECT_EQ(result.failedIndex, 1u);
    EXPECT_EQ(result.done, 1u);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{names[0]});
    EXPECT_EQ(readFile(folder + "/" + names[0]), exportImage(block(4000, 0x10)));
}

TEST_P(ShrunkSource, UnpackSaysSoAndWritesNoFile)
{
    const std::string folder = dir_ / "out";
    sbf::RangeCopier copier(open_->file.fd(), GetParam());
    const auto result = sbf::unpackArchive(open_->archive, folder, {}, {}, &copier);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.sourceChanged);
    EXPECT_EQ(result.changedAt, 4032u);
    EXPECT_EQ(result.reason, "the file changed while it was read");
    // The digests come first, so the shrinking is found before any file,
    // and the folder the unpack made goes again.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Copies, ShrunkSource,
                         ::testing::Values(sbf::CopyMethod::Kernel, sbf::CopyMethod::Buffered),
                         [](const auto& testInfo) { return testInfo.param == sbf::CopyMethod::Kernel ? "Kernel" : "Buffered"; });

// copy_file_range refuses overlapping ranges of one file (EINVAL): the copier
// goes on through its buffer, and stays there.
TEST(RangeCopier, FallsBackWhenTheKernelRefuses)
{
    TempDir dir;
    const std::string path = dir / "f";
    writeFile(path, counting(64, 0));
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    sbf::RangeCopier copier(fd);
    ASSERT_TRUE(copier.copy(fd, 4, 0, 8));
    EXPECT_TRUE(copier.fellBack());
    EXPECT_FALSE(copier.sourceChanged());
    ::close(fd);
    Bytes expected = counting(64, 0);
    std::copy_n(counting(8, 0).begin(), 8, expected.begin() + 4);
    EXPECT_EQ(readFile(path), expected);
}

TEST(RangeCopier, ReportsASourceThatEndsEarly)
{
    TempDir dir;
    writeFile(dir / "in", counting(100, 0));
    const int in = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    for (const auto method : {sbf::CopyMethod::Kernel, sbf::CopyMethod::Buffered}) {
        sbf::RangeCopier copier(in, method);
        EXPECT_FALSE(copier.copy(out, 0, 40, 100));
        EXPECT_TRUE(copier.sourceChanged());
        EXPECT_EQ(copier.changedAt(), 100u);
    }
    ::close(in);
    ::close(out);
}

} // namespace
