// Incremental updates: after any change to the folder the index holds what a
// fresh index of it holds, and only the changed archives are read again.
#include "folder_fixtures.h"
#include "index_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace wstest {
namespace {

using sbf::workspace::UpdateReport;
using sbf::workspace::WorkspaceIndex;
namespace fs = std::filesystem;

// One change made to the fixture folder and what the update after it must report: the paths in
// added, changed and removed in the report's order, and for refused only the paths, not the
// reasons.
struct ChangeCase {
    const char* name;
    std::function<void(const std::string& folder)> change;
    std::vector<std::string> added, changed, removed;
    std::vector<std::string> refused;
};

// Names the case by its name alone in gtest output, since the struct holds a std::function that
// cannot be printed.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The tone the changes write; an archive rewritten with one copy of it holds one sample, which the
// cancelled-update test counts on.
const ToneSpec kNewTone{3000, 32000, 0.6, 33, "data"};

class FolderChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(FolderChange, UpdateMatchesAFreshIndexAndReadsOnlyWhatChanged)
{
    ScratchCache cache;
    SampleFolder f;
    WorkspaceIndex index(f.folder);
    // The fixture folder holds three archives, so a first update adds three; a second update with
    // nothing touched must read none again.
    const UpdateReport first = index.update();
    ASSERT_EQ(first.added.size(), 3u);
    EXPECT_TRUE(index.update().changed.empty()) << "nothing changed, nothing read";

    GetParam().change(f.folder);
    const UpdateReport report = index.update();
    EXPECT_EQ(report.added, GetParam().added);
    EXPECT_EQ(report.changed, GetParam().changed);
    EXPECT_EQ(report.removed, GetParam().removed);
    std::vector<std::string> refused;
    for (const auto& r : report.refused)
        refused.push_back(r.path);
    EXPECT_EQ(refused, GetParam().refused);
    // The fresh index goes to a file of its own, so it shares nothing with the index under test.
    EXPECT_EQ(snapshot(index), freshSnapshot(f.folder, f.dir / "fresh.sqlite"));
}

// Each case starts from a new fixture folder and index; a FIFO named like an archive must be
// reported as both added and refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChange,
    testing::Values(
        ChangeCase{"EditInPlace",
                   [](const std::string& folder) { writeArchive(folder + "/voices.sbf", {kNewTone, kNewTone}); },
                   {}, {"voices.sbf"}, {}, {}},
        ChangeCase{"ReplaceByRename",
                   [](const std::string& folder) {
                       // Writes under a hidden name that lacks the archive extension, then renames
                       // it over the old file, so steps.sbf is replaced by another file rather
                       // than rewritten.
                       writeArchive(folder + "/effects/.steps.tmp", {kNewTone});
                       fs::rename(folder + "/effects/.steps.tmp", folder + "/effects/steps.sbf");
                   },
                   {}, {"effects/steps.sbf"}, {}, {}},
        ChangeCase{"TruncateInsideABlock",
                   [](const std::string& folder) { fs::resize_file(folder + "/music.SBF", 44100 + 32 + 1000); },
                   {}, {"music.SBF"}, {}, {}},
        ChangeCase{"Delete", [](const std::string& folder) { fs::remove(folder + "/voices.sbf"); }, {}, {},
                   {"voices.sbf"}, {}},
        ChangeCase{"AddInANewFolder",
                   [](const std::string& folder) { writeArchive(folder + "/extra/deep/new.sbf", {kNewTone}); },
                   {"extra/deep/new.sbf"}, {}, {}, {}},
        ChangeCase{"DamageSoItNoLongerLoads",
                   [](const std::string& folder) {
                       // Default header fields describe a data length of 0, which loading refuses,
                       // so voices.sbf is reported both as changed and as refused.
                       sbftest::HeaderFields zeroSize;
                       sbftest::writeFile(folder + "/voices.sbf", sbftest::header(zeroSize));
                   },
                   {}, {"voices.sbf"}, {}, {"voices.sbf"}},
        ChangeCase{"AFifoWithAnArchiveName",
                   [](const std::string& folder) { ASSERT_EQ(::mkfifo((folder + "/pipe.sbf").c_str(), 0600), 0); },
                   {"pipe.sbf"}, {}, {}, {"pipe.sbf"}}),
    [](const testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });

TEST(IndexUpdate, ARefusedArchiveKeepsItsReasonAndIsNotReadAgainUntilItChanges)
{
    ScratchCache cache;
    SampleFolder f;
    // The default header fields make broken.sbf the one refusal.
    sbftest::writeFile(f.folder + "/broken.sbf", sbftest::header(sbftest::HeaderFields{}));
    WorkspaceIndex index(f.folder);
    ASSERT_EQ(index.update().refused.size(), 1u);
    const auto archives = index.archives();
    const auto broken = std::find_if(archives.begin(), archives.end(), [](const auto& a) { return a.path == "broken.sbf"; });
    ASSERT_NE(broken, archives.end());
    EXPECT_FALSE(broken->failure.empty());
    // Unchanged on disk, the broken archive is neither read again nor refused again, yet
    // archives() still shows its stored reason.
    const UpdateReport again = index.update();
    EXPECT_TRUE(again.changed.empty());
    EXPECT_TRUE(again.refused.empty());
}

TEST(IndexUpdate, ACancelledUpdateLeavesEachArchiveOldOrNew)
{
    ScratchCache cache;
    SampleFolder f;
    WorkspaceIndex index(f.folder);
    index.update();
    for (const auto& [path, tones] : f.archives)
        writeArchive(f.folder + '/' + path, {kNewTone});

    // A progress callback that returns false cancels; exactly one archive is expected to be
    // finished and reported as changed before the update stops.
    sbf::workspace::UpdateOptions cancelAtOnce;
    cancelAtOnce.progress = [](const sbf::workspace::UpdateProgress&) { return false; };
    const UpdateReport cut = index.update(cancelAtOnce);
    EXPECT_TRUE(cut.cancelled);
    ASSERT_EQ(cut.changed.size(), 1u);
    // The finished archive now holds one sample; the others keep their old counts, three each, and
    // four for voices.sbf (3 + true).
    for (const auto& archive : index.archives())
        EXPECT_EQ(archive.sampleCount, archive.path == cut.changed[0] ? 1u : 3u + (archive.path == "voices.sbf"))
            << archive.path;

    // A plain update reads the two remaining archives and ends level with a fresh index.
    const UpdateReport rest = index.update();
    EXPECT_FALSE(rest.cancelled);
    EXPECT_EQ(rest.changed.size(), 2u);
    EXPECT_EQ(snapshot(index), freshSnapshot(f.folder, f.dir / "fresh.sqlite"));
}

TEST(IndexUpdate, TwoProcessesIndexingOneFolderBothSucceed)
{
    ScratchCache cache;
    SampleFolder f;
    // Twelve more archives of two samples each give both processes more work to overlap.
    for (int i = 0; i < 12; ++i)
        writeArchive(f.folder + "/more/" + std::to_string(i) + ".sbf", {kNewTone, {500u + static_cast<std::uint32_t>(i), 22050, 0.4, 20, "data"}});
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        // Both children open the default index file of the same folder, so they update one file at
        // the same time.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A child's status stays 1 unless update returns normally; it leaves through _exit, so
            // the forked copy of the test process runs no exit handlers.
            int status = 1;
            try {
                WorkspaceIndex index(f.folder);
                index.update({{}, 1});
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // A third index finds nothing left to read and matches a fresh index.
    WorkspaceIndex index(f.folder);
    EXPECT_TRUE(index.update().changed.empty());
    EXPECT_EQ(snapshot(index), freshSnapshot(f.folder, f.dir / "fresh.sqlite"));
}

TEST(IndexUpdate, TwoFoldersNeverShareAnIndex)
{
    ScratchCache cache;
    TempDir dir;
    fs::create_directories(dir / "a/game");
    fs::create_directories(dir / "b/game");
    // Two folders with the same last name, game, must get distinct default index files, and each
    // name must include that last name followed by a dash.
    const std::string first = WorkspaceIndex::defaultIndexFile((dir.path() / "a/game").string());
    const std::string second = WorkspaceIndex::defaultIndexFile((dir.path() / "b/game").string());
    EXPECT_NE(first, second);
    EXPECT_NE(first.find("game-"), std::string::npos) << "named for people too: " << first;
}

} // namespace
} // namespace wstest
