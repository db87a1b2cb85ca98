// Damaged, foreign, newer and planted databases: ours in the cache is made
// again, one the user named is refused untouched; never a crash, never a
// write through a link.
#include "folder_fixtures.h"
#include "index_snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace wstest {
namespace {

using sbf::workspace::IndexError;
using sbf::workspace::WorkspaceIndex;
using testing::HasSubstr;
namespace fs = std::filesystem;

void setUserVersion(const std::string& file, int version)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// One way to damage an index file on disk. rebuiltWhenOurs false means that even the cache's own
// index must be refused rather than rebuilt.
struct Damage {
    const char* name;
    std::function<void(const std::string& file)> apply;
    const char* refusal; // the message when the index was named by the user
    bool rebuiltWhenOurs = true;
};

// Lets gtest print a case by its name instead of the bytes of its std::function.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

const Damage kDamages[] = {
    {"PagesOverwritten",
     [](const std::string& file) {
         Bytes bytes = sbftest::readFile(file);
         // Keeps the first 4096 bytes and overwrites the rest with i*7+3 truncated to a byte.
         for (std::size_t i = 4096; i < bytes.size(); ++i)
             bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
         sbftest::writeFile(file, bytes);
     },
     "damaged"},
    {"TruncatedToOnePage", [](const std::string& file) { fs::resize_file(file, 4096); }, "damaged"},
    {"TruncatedInsideTheHeader", [](const std::string& file) { fs::resize_file(file, 50); }, "damaged"},
    {"NotADatabase", [](const std::string& file) { sbftest::writeFile(file, Bytes(8192, 'x')); }, "damaged"},
    {"SomeoneElsesDatabase",
     [](const std::string& file) {
         // Replaces the index with a new SQLite database that holds one unrelated table.
         fs::remove(file);
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     "not an index of SBF Manager"},
    {"NewerSchema", [](const std::string& file) { setUserVersion(file, 99); }, "newer version", false},
};

class DamagedIndex : public testing::TestWithParam<Damage> {};

// Builds the index at its default place in the scratch cache and damages it. Then either a newer
// schema must be refused, naming the file and leaving it byte for byte, or the reopened index must
// equal one built fresh.
TEST_P(DamagedIndex, OursInTheCacheIsBuiltAgain)
{
    ScratchCache cache;
    SampleFolder f;
    std::string file;
    {
        // The index lives in this block so it is closed before the file is damaged.
        WorkspaceIndex index(f.folder);
        index.update();
        file = index.indexFile();
    }
    GetParam().apply(file);
    const Bytes damaged = sbftest::readFile(file);
    if (!GetParam().rebuiltWhenOurs) {
        try {
            WorkspaceIndex index(f.folder);
            index.update();
            FAIL() << "a newer program's index was used";
        } catch (const IndexError& error) {
            EXPECT_THAT(error.what(), HasSubstr(GetParam().refusal));
            EXPECT_THAT(error.what(), HasSubstr(file));
        }
        EXPECT_EQ(sbftest::readFile(file), damaged);
        return;
    }
    WorkspaceIndex index(f.folder);
    index.update();
    // The reference index is built into a separate file in the scratch folder, so the two are
    // compared by content.
    EXPECT_EQ(snapshot(index), freshSnapshot(f.folder, f.dir / "fresh.sqlite"));
}

// An index at a path the test chooses is damaged and then opened both for writing and read-only.
// The read-only pass skips update and goes straight to snapshot. Both passes must throw the
// expected refusal, and the file must keep its damaged bytes.
TEST_P(DamagedIndex, OneTheUserNamedIsRefusedAndLeftAlone)
{
    ScratchCache cache;
    SampleFolder f;
    const std::string file = f.dir / "mine.sqlite";
    {
        WorkspaceIndex index(f.folder, {file, false});
        index.update();
    }
    GetParam().apply(file);
    const Bytes damaged = sbftest::readFile(file);
    for (const bool readOnly : {false, true}) {
        try {
            WorkspaceIndex index(f.folder, {file, readOnly});
            if (!readOnly)
                index.update();
            snapshot(index);
            FAIL() << "a damaged index was used, read-only: " << readOnly;
        } catch (const IndexError& error) {
            EXPECT_THAT(error.what(), HasSubstr(GetParam().refusal));
        }
    }
    EXPECT_EQ(sbftest::readFile(file), damaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndex, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

struct Plant {
    const char* name;
    // Given the cache folder, the index file's path and a file of the user's.
    std::function<void(const std::string& cache, const std::string& file, const std::string& victim)> plant;
    const char* refusal;
};

void PrintTo(const Plant& p, std::ostream* os)
{
    *os << p.name;
}

class PlantedPath : public testing::TestWithParam<Plant> {};

// Makes a victim file, creates the default index's parent folders and sets them owner-only, so
// only the plant makes the path unsafe. Opening must throw the plant's refusal, the victim must
// keep its bytes, and nothing new may appear beside it.
TEST_P(PlantedPath, IsRefusedAndNothingIsWrittenThroughIt)
{
    ScratchCache cache;
    SampleFolder f;
    const std::string victim = f.dir / "victim";
    sbftest::writeFile(victim, Bytes{'k', 'e', 'e', 'p'});
    const std::string file = WorkspaceIndex::defaultIndexFile(fs::canonical(f.folder).string());
    fs::create_directories(fs::path(file).parent_path());
    fs::permissions(cache.path(), fs::perms::owner_all);
    fs::permissions(cache.path() + "/sbfmanager", fs::perms::owner_all);
    fs::permissions(cache.path() + "/sbfmanager/workspaces", fs::perms::owner_all);
    GetParam().plant(cache.path(), file, victim);
    try {
        WorkspaceIndex index(f.folder);
        index.update();
        FAIL() << "opened through " << GetParam().name;
    } catch (const IndexError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().refusal));
    }
    EXPECT_EQ(sbftest::readFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    // A dangling link followed on write would leave victim.new here, so the listing catches that
    // too.
    EXPECT_EQ(sbftest::listFolder(f.dir.path()), (std::vector<std::string>{"game", "victim"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedPath,
    testing::Values(
        Plant{"LinkAtTheIndex",
              [](const std::string&, const std::string& file, const std::string& victim) {
                  fs::create_symlink(victim, file);
              },
              "symbolic link"},
        Plant{"DanglingLinkAtTheIndex",
              [](const std::string&, const std::string& file, const std::string& victim) {
                  // The link's target does not exist, so following it would create a file rather
                  // than overwrite one.
                  fs::create_symlink(victim + ".new", file);
              },
              "symbolic link"},
        Plant{"LinkAtTheWriteAheadLog",
              [](const std::string&, const std::string& file, const std::string& victim) {
                  // Only the write-ahead log path is a link; the index path itself is not.
                  fs::create_symlink(victim, file + "-wal");
              },
              "symbolic link"},
        Plant{"LinkForTheWorkspacesFolder",
              [](const std::string& cache, const std::string&, const std::string& victim) {
                  fs::remove(cache + "/sbfmanager/workspaces");
                  // The workspaces folder becomes a link to the folder that holds the victim.
                  fs::create_symlink(fs::path(victim).parent_path(), cache + "/sbfmanager/workspaces");
              },
              "symbolic link"},
        Plant{"FolderOthersCanWrite",
              [](const std::string& cache, const std::string&, const std::string&) {
                  // perms::all is 0777, making the folder writable by group and others.
                  fs::permissions(cache + "/sbfmanager", fs::perms::all);
              },
              "other users"},
        Plant{"FifoAtTheIndex",
              [](const std::string&, const std::string& file, const std::string&) {
                  // A FIFO is not a regular file, and opening one for reading can block until a
                  // writer appears.
                  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
              },
              "not a regular file"}),
    [](const testing::TestParamInfo<Plant>& p) { return std::string(p.param.name); });

// Constructing the index alone must create both cache folders with mode 0700. lstat reports a link
// itself rather than its target. The index file must sit directly in workspaces.
TEST(IndexSafety, TheCacheFoldersAreMadePrivate)
{
    ScratchCache cache;
    SampleFolder f;
    WorkspaceIndex index(f.folder);
    for (const std::string& folder : {cache.path() + "/sbfmanager", cache.path() + "/sbfmanager/workspaces"}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(fs::path(index.indexFile()).parent_path(), fs::path(cache.path() + "/sbfmanager/workspaces"));
}

TEST(IndexSafety, SearchingWithoutAnIndexSaysSoAndMakesNone)
{
    ScratchCache cache;
    SampleFolder f;
    try {
        // An empty path with read-only set uses the default location. No index exists there yet,
        // so construction must throw.
        WorkspaceIndex index(f.folder, {{}, true});
        FAIL() << "opened an index that does not exist";
    } catch (const IndexError& error) {
        EXPECT_THAT(error.what(), HasSubstr("not been indexed"));
    }
    // The refused open must not leave even the cache folder behind.
    EXPECT_FALSE(fs::exists(cache.path() + "/sbfmanager"));
}

TEST(IndexSafety, AFolderThatIsNoFolderIsRefused)
{
    ScratchCache cache;
    TempDir dir;
    sbftest::writeFile(dir / "file", Bytes{1});
    // Both a missing path and a regular file must throw while the index is being constructed.
    for (const std::string& folder : {dir / "missing", dir / "file"})
        EXPECT_THROW(WorkspaceIndex index(folder), IndexError) << folder;
}

} // namespace
} // namespace wstest
