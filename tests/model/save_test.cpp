// Saving never destroys the file it replaces: failures leave it byte for byte
// and leave no temporary file behind.
#include "atomic_file.h"
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sbftest;
namespace fs = std::filesystem;

const Bytes kOldContent = concat({block(5, 0x70), junk(9)});

void loadTwoSamples(sbf::SbfArchive& archive)
{
    static const Bytes bytes = concat({block(100), block(40, 0x30)});
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
}

// Makes writes past a few bytes fail as on a full disk (EFBIG instead of
// ENOSPC), for as long as it lives. Works for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

struct FailureCase {
    const char* name;
    // Prepares the folder and returns the target path.
    std::function<std::string(const TempDir&)> setUp;
    bool needsNonRoot = false;
    bool fullDisk = false;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailureTest, ReturnsZeroAndKeepsTheOldFile)
{
    const FailureCase& c = GetParam();
    if (c.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempDir dir;
    const std::string target = c.setUp(dir);
    const auto before = dir.entries();
    sbf::SbfArchive archive;
    loadTwoSamples(archive);

    std::int32_t result = -1;
    {
        std::optional<FileSizeLimit> limit;
        if (c.fullDisk)
            limit.emplace(100);
        result = archive.saveFile(target);
    }
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.entries(), before);
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(readFile(target), kOldContent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"FolderMissing", [](const TempDir& d) { return d.file("missing/out.sbf"); }},
        FailureCase{"TargetIsAFolder",
                    [](const TempDir& d) {
                        fs::create_directory(d.file("out.sbf"));
                        writeFile(d.file("out.sbf/inside"), kOldContent);
                        return d.file("out.sbf");
                    }},
        FailureCase{"EmptyName", [](const TempDir&) { return std::string(); }},
        FailureCase{"NameEndsInSlash", [](const TempDir& d) { return d.path().string() + "/"; }},
        FailureCase{"ReadOnlyFolder",
                    [](const TempDir& d) {
                        writeFile(d.file("out.sbf"), kOldContent);
                        fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec);
                        return d.file("out.sbf");
                    },
                    true},
        FailureCase{"DiskFullOverOldFile",
                    [](const TempDir& d) {
                        writeFile(d.file("out.sbf"), kOldContent);
                        return d.file("out.sbf");
                    },
                    false, true},
        FailureCase{"DiskFullNewFile", [](const TempDir& d) { return d.file("out.sbf"); }, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Root ignores permission bits, so the same case runs as an ordinary user in
// a child process.
TEST(Save, ReadOnlyFolderAsAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "covered by the read-only folder case above";
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    fs::permissions(dir.file("out.sbf"), fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && archive.saveFile(dir.file("out.sbf")) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

TEST(Save, ReplacesTheOldFileWhole)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), Bytes(5000, 0x55));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    EXPECT_EQ(archive.saveFile(dir.file("out.sbf")), 256);
    EXPECT_EQ(readFile(dir.file("out.sbf")), concat({block(100), block(40, 0x30)}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

TEST(Save, LongestFileNameTheFolderAllows)
{
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".sbf";
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    EXPECT_EQ(archive.saveFile(dir.file(name)), 256);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

TEST(Save, KeepsPermissionsOfTheFileItReplaces)
{
    TempDir dir;
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    for (auto mode : {fs::perms(0640), fs::perms(0444), fs::perms(0600)}) {
        writeFile(dir.file("old.sbf"), kOldContent);
        fs::permissions(dir.file("old.sbf"), mode);
        ASSERT_EQ(archive.saveFile(dir.file("old.sbf")), 256);
        EXPECT_EQ(fs::status(dir.file("old.sbf")).permissions(), mode);
        fs::remove(dir.file("old.sbf"));
    }
}

TEST(Save, NewFileFollowsTheUmask)
{
    TempDir dir;
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    const mode_t saved = ::umask(027);
    const auto result = archive.saveFile(dir.file("new.sbf"));
    ::umask(saved);
    ASSERT_EQ(result, 256);
    EXPECT_EQ(fs::status(dir.file("new.sbf")).permissions(), fs::perms(0640));
}

TEST(Save, ThroughASymbolicLinkKeepsTheLink)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    writeFile(dir.file("real/a.sbf"), kOldContent);
    fs::create_symlink("real/a.sbf", dir.file("link.sbf"));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    ASSERT_EQ(archive.saveFile(dir.file("link.sbf")), 256);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sbf")));
    EXPECT_EQ(readFile(dir.file("real/a.sbf")).size(), 256u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.sbf", "real"}));
}

TEST(AtomicFile, AbandonedWriteLeavesNothing)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    {
        sbf::AtomicFile file(dir.file("out.sbf"));
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write(block(100)));
        EXPECT_EQ(dir.entries().size(), 2u);
    }
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

TEST(AtomicFile, FailedWriteRefusesToCommit)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    sbf::AtomicFile file(dir.file("out.sbf"));
    ASSERT_TRUE(file.isOpen());
    {
        FileSizeLimit limit(10);
        EXPECT_FALSE(file.write(block(100)));
    }
    // The first failure sticks, even once writing would work again.
    EXPECT_FALSE(file.write(block(1)));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

} // namespace
