// Saving never destroys the file it replaces: failures leave it byte for byte
// and leave no temporary file behind.
#include "atomic_file.h"
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sbftest;
namespace fs = std::filesystem;

// The bytes a failing save must leave behind unchanged; every failure case compares the target
// against them byte for byte.
const Bytes kOldContent = concat({block(5, 0x70), junk(9)});

// Two blocks loaded from memory; loadFrom returns -1 on success. Saving them gives back exactly
// these bytes, 256 of them, which is the count every successful save below returns and checks.
void loadTwoSamples(sbf::SbfArchive& archive)
{
    // Static, so the bytes are built once and shared by every test that loads them.
    static const Bytes bytes = concat({block(100), block(40, 0x30)});
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
}

// Makes writes past a few bytes fail as on a full disk (EFBIG instead of
// ENOSPC), for as long as it lives. Works for root too.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ before lowering the limit matters: otherwise the first write past the limit
    // kills the process instead of failing with EFBIG. Only the soft limit is lowered, so the
    // destructor can raise it back without privilege.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first, then the handler, so no write between the two can raise SIGXFSZ
    // with the default action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the saved limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// One way for a save to fail. setUp builds the folder's state before the save runs.
struct FailureCase {
    const char* name;
    // Prepares the folder and returns the target path.
    std::function<std::string(const TempDir&)> setUp;
    // Skipped when running as root, since permission bits do not stop root.
    bool needsNonRoot = false;
    // Runs the save under a 100-byte file size limit. That is smaller than the 256-byte archive,
    // so the write fails partway.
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

    // Starts at -1 so that a save which never ran still fails the check for 0.
    std::int32_t result = -1;
    {
        // The limit is scoped to the save alone, so the checks below can read and list files
        // freely.
        std::optional<FileSizeLimit> limit;
        if (c.fullDisk)
            limit.emplace(100);
        result = archive.saveFile(target);
    }
    // Gives back the write bit the read-only case removed, so the folder can be listed and then
    // deleted by TempDir.
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);

    EXPECT_EQ(result, 0);
    // The same entries as before: no temporary file was left behind and nothing was created.
    EXPECT_EQ(dir.entries(), before);
    // Only some cases have a regular file at the target; the missing folder, empty name and folder
    // cases have none to compare.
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
                        // The target is a non-empty folder, which a rename of a file cannot
                        // replace.
                        fs::create_directory(d.file("out.sbf"));
                        writeFile(d.file("out.sbf/inside"), kOldContent);
                        return d.file("out.sbf");
                    }},
        FailureCase{"EmptyName", [](const TempDir&) { return std::string(); }},
        FailureCase{"NameEndsInSlash", [](const TempDir& d) { return d.path().string() + "/"; }},
        FailureCase{"ReadOnlyFolder",
                    [](const TempDir& d) {
                        writeFile(d.file("out.sbf"), kOldContent);
                        // Read and execute only: the old file can be opened, but nothing can be
                        // created or renamed in the folder.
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
    // Only root can drop to another uid here, so this case runs only as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "covered by the read-only folder case above";
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    // The file itself is writable by anyone and only the folder is read-only. A save that wrote
    // the file in place would succeed, so a result of 0 shows the save works beside the file and
    // renames.
    fs::permissions(dir.file("out.sbf"), fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0555));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The gid is dropped before the uid because, once the uid is dropped, the process can no
        // longer change its gid. The child exits 0 only if both drops worked and the save returned
        // 0.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && archive.saveFile(dir.file("out.sbf")) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

// The old file is 5000 bytes, far longer than the 256 written. Matching the new bytes exactly
// shows no tail of the old file survives.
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
    // 251 + 4 gives a 255-character name, the usual limit for one name on Linux file systems. The
    // save must still succeed and leave only that name.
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
    // 0444 makes the old file read-only. It is still replaced, because replacement needs write
    // rights on the folder, not the file, and the mode is carried over.
    for (auto mode : {fs::perms(0640), fs::perms(0444), fs::perms(0600)}) {
        writeFile(dir.file("old.sbf"), kOldContent);
        fs::permissions(dir.file("old.sbf"), mode);
        ASSERT_EQ(archive.saveFile(dir.file("old.sbf")), 256);
        EXPECT_EQ(fs::status(dir.file("old.sbf")).permissions(), mode);
        // Removed each round, so every round starts from a fresh file with only the mode under
        // test.
        fs::remove(dir.file("old.sbf"));
    }
}

TEST(Save, NewFileFollowsTheUmask)
{
    TempDir dir;
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    // A umask of 027 clears group write and all bits for others, so a new file made with 0666 gets
    // 0666 & ~027 = 0640. The umask is restored at once so no later test inherits it.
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
    // A relative link target, resolved from the folder the link is in.
    fs::create_symlink("real/a.sbf", dir.file("link.sbf"));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    ASSERT_EQ(archive.saveFile(dir.file("link.sbf")), 256);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sbf")));
    EXPECT_EQ(readFile(dir.file("real/a.sbf")).size(), 256u);
    // Only the link and the folder are at the top level: the link is not replaced by a regular
    // file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.sbf", "real"}));
}

TEST(AtomicFile, AbandonedWriteLeavesNothing)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    {
        // The AtomicFile is destroyed without commit, which must discard everything written.
        sbf::AtomicFile file(dir.file("out.sbf"));
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write(block(100)));
        // The file being written has no name until its rename.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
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
        // A 10-byte limit, so writing a 100-byte block fails.
        FileSizeLimit limit(10);
        EXPECT_FALSE(file.write(block(100)));
    }
    // The first failure sticks, even once writing would work again.
    EXPECT_FALSE(file.write(block(1)));
    // Commit refuses after a failed write, so a partial file never replaces the old one.
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

TEST(AtomicFile, UnwantedAtTheLastMomentLeavesTheOldFile)
{
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    sbf::AtomicFile file(dir.file("out.sbf"));
    ASSERT_TRUE(file.write(block(100)));
    bool asked = false;
    // The predicate is asked at the last moment before the rename. This one records that it was
    // called and returns false, so commit gives up and the old file stays.
    EXPECT_FALSE(file.commit([&] { return !(asked = true); }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
}

// A link whose target does not exist yet. The save creates that target and leaves the link itself
// in place.
TEST(Save, ThroughADanglingLinkCreatesItsTarget)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    fs::create_symlink("real/new.sbf", dir.file("link.sbf"));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    ASSERT_EQ(archive.saveFile(dir.file("link.sbf")), 256);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sbf")));
    EXPECT_EQ(readFile(dir.file("real/new.sbf")).size(), 256u);
    EXPECT_EQ(listFolder(dir.file("real")), std::vector<std::string>{"new.sbf"});
}

// Someone else's uid and gid, for files a root test hands over.
constexpr uid_t kOtherUser = 4242;
// Used with kOtherUser; chown to an id that no account has works only as root.
constexpr gid_t kOtherGroup = 4343;

TEST(Save, KeepsTheOwnerAndGroupOfTheFileItReplaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user; run as root to check this";
    TempDir dir;
    writeFile(dir.file("theirs.sbf"), kOldContent);
    ASSERT_EQ(::chown(dir.file("theirs.sbf").c_str(), kOtherUser, kOtherGroup), 0);
    fs::permissions(dir.file("theirs.sbf"), fs::perms(0640));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    ASSERT_EQ(archive.saveFile(dir.file("theirs.sbf")), 256);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("theirs.sbf").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// folderMode is applied to the shared folder. The two "Others" flags give the folder or the link
// to kOtherUser instead of root. followed is whether the save is expected to write through the
// link.
struct PlantedLinkCase {
    const char* name;
    mode_t folderMode;
    bool folderIsOthers;
    bool linkIsOthers;
    bool followed;
};

void PrintTo(const PlantedLinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLinkCase> {};

// A link in a shared folder like /tmp pointing at a file the saver may write
// but its planter may not.
TEST_P(PlantedLinkTest, FollowedOnlyWhereTheKernelWouldFollowIt)
{
    // The cases mirror the kernel's protected-symlink rule. In a sticky, world-writable folder, a
    // link is followed only when its owner is the follower or the folder's owner; anywhere else it
    // is always followed.
    const PlantedLinkCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root; run as root to check this";
    TempDir dir;
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.folderMode), 0);
    if (c.folderIsOthers) {
        ASSERT_EQ(::chown(dir.file("shared").c_str(), kOtherUser, kOtherGroup), 0);
    }
    writeFile(dir.file("victim"), kOldContent);
    const std::string link = dir.file("shared/out.sbf");
    fs::create_symlink(dir.file("victim"), link);
    if (c.linkIsOthers) {
        ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
    }
    sbf::SbfArchive archive;
    loadTwoSamples(archive);

    // Cleared so the EACCES check sees the error left by this save and not an earlier one.
    errno = 0;
    const std::int32_t result = archive.saveFile(link);
    EXPECT_TRUE(fs::is_symlink(link));
    // The shared folder holds only the link afterwards: the link was not replaced and no temporary
    // file was left.
    EXPECT_EQ(listFolder(dir.file("shared")), std::vector<std::string>{"out.sbf"});
    if (c.followed) {
        EXPECT_EQ(result, 256);
        EXPECT_EQ(readFile(dir.file("victim")).size(), 256u);
    } else {
        EXPECT_EQ(result, 0);
        // EACCES, the same error the kernel gives when it refuses to follow such a link.
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(readFile(dir.file("victim")), kOldContent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedLinkCase{"OthersLinkInStickyShared", 01777, false, true, false},
                      PlantedLinkCase{"OwnLinkInStickyShared", 01777, false, false, true},
                      PlantedLinkCase{"FolderOwnersLinkInStickyShared", 01777, true, true, true},
                      PlantedLinkCase{"OthersLinkInOthersStickyShared", 01777, true, false, true},
                      PlantedLinkCase{"OthersLinkInSharedWithoutSticky", 0777, false, true, true},
                      PlantedLinkCase{"OthersLinkInStickyPrivate", 01755, false, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

// A link chain is checked at every hop, not only the first.
TEST(Save, PlantedLinkFurtherDownAChainIsRefused)
{
    // mine.sbf is root's own link in a private folder, but it leads to another user's link in a
    // sticky shared folder. That second hop must be refused too.
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root; run as root to check this";
    TempDir dir;
    fs::create_directory(dir.file("shared"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    writeFile(dir.file("victim"), kOldContent);
    fs::create_symlink(dir.file("victim"), dir.file("shared/planted"));
    ASSERT_EQ(::lchown(dir.file("shared/planted").c_str(), kOtherUser, kOtherGroup), 0);
    fs::create_symlink(dir.file("shared/planted"), dir.file("mine.sbf"));
    sbf::SbfArchive archive;
    loadTwoSamples(archive);
    EXPECT_EQ(archive.saveFile(dir.file("mine.sbf")), 0);
    EXPECT_EQ(readFile(dir.file("victim")), kOldContent);
}

// Nothing a reader could not load back is written.
class TooLargeArchive : public sbf::SbfArchive {
public:
    // Entries with sizes but no bytes: enough to plan a save, never to write one.
    explicit TooLargeArchive(std::initializer_list<std::uint32_t> sizes)
    {
        // samples is filled directly, with sizes but no stored bytes; only savedLength and
        // fitsOneFile can use these entries.
        for (const std::uint32_t size : sizes) {
            sbf::SampleEntry entry;
            entry.size = size;
            samples.push_back(std::move(entry));
        }
    }
};

TEST(Save, RefusesAnArchivePastThe32BitLimit)
{
    struct Case {
        std::initializer_list<std::uint32_t> sizes;
        std::uint64_t length;
        bool fits;
    };
    // The expected lengths match each entry costing its size rounded up to a multiple of 32, plus
    // 32. One 0xFFFFFFC0 entry gives 0xFFFFFFE0, which fits; adding an entry of size 1 adds 0x40,
    // reaching 0x100000020. Two 0x7FFFFFE0 entries give exactly 0x100000000, one past the largest
    // 32-bit value. The three-entry case needs 64 bits, showing the length does not wrap.
    const Case cases[] = {
        {{0xFFFFFFC0u}, 0xFFFFFFE0u, true},
        {{0x7FFFFFE0u, 0x7FFFFFC0u}, 0xFFFFFFE0u, true},
        {{0xFFFFFFC0u, 1}, 0x100000020u, false},
        {{0x7FFFFFE0u, 0x7FFFFFE0u}, 0x100000000u, false},
        {{0xFFFFFFC0u, 0xFFFFFFC0u, 0xFFFFFFC0u}, 3 * 0xFFFFFFE0ull, false},
    };
    TempDir dir;
    writeFile(dir.file("out.sbf"), kOldContent);
    for (const Case& c : cases) {
        const TooLargeArchive archive(c.sizes);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(archive.savedLength(), c.length);
        EXPECT_EQ(archive.fitsOneFile(), c.fits);
        // Only cases that do not fit are saved, since the entries hold no bytes to write.
        if (!c.fits) {
            EXPECT_EQ(archive.saveFile(dir.file("out.sbf")), 0);
            EXPECT_EQ(readFile(dir.file("out.sbf")), kOldContent);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.sbf"});
        }
    }
}

// A save killed at any moment leaves the old file or the new one, and no
// temporary file beside it, but for the one instant that cannot be closed:
// between naming the finished file and renaming it over the target. A kill
// there leaves one complete copy of the new archive, never a partial one.
TEST(Save, KilledMidSaveLeavesNoLitter)
{
    TempDir dir;
    Bytes big;
    // Sixteen 512 KiB blocks, 8 MiB in all, make each save long enough to be killed partway
    // through.
    for (std::uint8_t i = 0; i < 16; ++i)
        append(big, block(512 * 1024, static_cast<std::uint8_t>(0x10 + i)));
    sbf::SbfArchive archive;
    sbf::MemorySource source(big);
    ASSERT_EQ(archive.loadFrom(source), -1);
    const std::string target = dir.file("out.sbf");
    writeFile(target, kOldContent);

    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 rng(7);
    int killedWhileNamed = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves in a loop until it is killed, so it never returns into the test
        // framework.
        if (child == 0) {
            for (;;)
                archive.saveFile(target);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(2000, 40000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::vector<std::string> names = dir.entries();
        // A dot-prefixed temporary next to the target is expected to sort first. Finding one means
        // the kill fell in the instant between naming the finished file and renaming it.
        if (names.size() == 2 && names[0].starts_with(".out.sbf.") && names[0].ends_with(".tmp")) {
            const std::string named = dir.file(names[0]);
            // Any named temporary must already hold the whole new archive.
            ASSERT_TRUE(readFile(named) == big) << names[0] << " is a partial file, after round " << round;
            ++killedWhileNamed;
            ::unlink(named.c_str());
            names.erase(names.begin());
        }
        ASSERT_EQ(names, std::vector<std::string>{"out.sbf"}) << "after round " << round;
        const Bytes now = readFile(target);
        // The target holds either the old bytes or the whole new archive, never a mix of the two.
        ASSERT_TRUE(now == kOldContent || now == big) << "after round " << round;
    }
    // The instant is a few system calls long; a named temporary for the whole
    // write would be hit in most rounds.
    EXPECT_LE(killedWhileNamed, 3) << "kills left a named temporary";
}

} // namespace
