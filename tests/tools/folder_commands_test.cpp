// unpack, pack and diff from the shell: statuses, messages, and the files
// they leave.
#include "fixtures.h"
#include "tool_runner.h"
#include "untidy_archives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// The untidy blocks with junk around them and a cut-off end.
Bytes untidyArchive()
{
    const std::vector<Bytes> blocks = sbftest::untidyBlocks(300);
    Bytes bytes = sbftest::concat({sbftest::junk(7), blocks[0], sbftest::junk(3, 0x44), blocks[1], blocks[2]});
    // Dropping the last 200 bytes ends the archive short of its last block's end, so unpack and
    // pack must cope with a cut-off end as well as with junk before and between blocks.
    bytes.resize(bytes.size() - 200);
    return bytes;
}

TEST(FolderCommands, UnpackThenPackGivesTheSavedFormAndDiffAgrees)
{
    TempDir dir;
    writeFile(dir / "game.sbf", untidyArchive());
    const RunResult unpack = runTool({"unpack", dir / "game.sbf", dir / "sounds"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_TRUE(unpack.out.empty());
    const RunResult exported = runTool({"export", dir / "game.sbf", "1", dir / "one.wav"});
    ASSERT_EQ(exported.status, 0);
    // Each file unpack writes is byte for byte what export writes for that sample.
    EXPECT_EQ(readFile(dir / "sounds/Sample 1.wav"), readFile(dir / "one.wav"));

    const RunResult pack = runTool({"pack", dir / "sounds", dir / "new.sbf"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // The saved form: what an edit that changes nothing writes.
    ASSERT_EQ(runTool({"move", dir / "game.sbf", "0", "down", "-o", dir / "a.sbf"}).status, 0);
    // Swapping samples 0 and 1 and then swapping them back leaves the order as it was but rewrites
    // the archive, so saved.sbf is the saved form that pack must match.
    ASSERT_EQ(runTool({"move", dir / "a.sbf", "1", "up", "-o", dir / "saved.sbf"}).status, 0);
    EXPECT_EQ(readFile(dir / "new.sbf"), readFile(dir / "saved.sbf"));

    const RunResult same = runTool({"diff", dir / "game.sbf", dir / "new.sbf"});
    // Junk and the cut-off end are not differences: the archive and its saved form compare equal,
    // with status 0 and no output.
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const RunResult moved = runTool({"diff", dir / "game.sbf", dir / "a.sbf"});
    EXPECT_EQ(moved.status, 1);
    // a.sbf holds the first two samples swapped, so diff reports each move and exits 1.
    EXPECT_EQ(moved.out, "moved 0 to 1\nmoved 1 to 0\n");
}

// Files for programs read the same whatever language the user speaks: a
// decimal comma in the manifest would leave a folder nothing can pack.
TEST(FolderCommands, FilesForProgramsDoNotFollowTheUsersLocale)
{
    TempDir dir;
    writeFile(dir / "game.sbf", sbftest::concat({sbftest::block(4000), sbftest::block(900)}));
    // This listing, run in the test's default environment, is the reference that each locale's
    // output must equal byte for byte.
    const std::vector<std::string> list = {"list", dir / "game.sbf", "--format", "csv", "--loudness"};
    const RunResult plain = runTool(list);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", dir / "plain"}).status, 0);

    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(locale);
        RunOptions options;
        // LC_ALL is set besides LANG because it takes precedence over every other locale variable.
        options.environment = {std::string("LANG=") + locale, std::string("LC_ALL=") + locale};
        const RunResult listed = runTool(list, options);
        EXPECT_EQ(listed.out, plain.out);
        const std::string folder = dir / (std::string("in-") + locale);
        ASSERT_EQ(runTool({"unpack", dir / "game.sbf", folder}, options).status, 0);
        // The manifest is compared too, since pack reads it back, and the pack below checks that a
        // folder unpacked under the locale still packs.
        EXPECT_EQ(readFile(folder + "/sbf-manifest.tsv"), readFile(dir / "plain/sbf-manifest.tsv"));
        const RunResult pack = runTool({"pack", folder, folder + ".sbf"}, options);
        EXPECT_EQ(pack.status, 0) << pack.err;
    }
}

TEST(FolderCommands, PackFailuresNameTheFileAndWriteNothing)
{
    TempDir dir;
    writeFile(dir / "game.sbf", sbftest::concat({sbftest::block(100), sbftest::block(40, 0x30)}));
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", dir / "sounds"}).status, 0);
    std::ofstream(dir / "sounds/sbf-manifest.tsv", std::ios::app) << "gone.wav\n";

    const RunResult missing = runTool({"pack", dir / "sounds", dir / "new.sbf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "sbftool: Error Importing Sample: " + (dir / "sounds/gone.wav") +
                               ", line 5: No such file or directory\n");
    EXPECT_FALSE(fileExists(dir / "new.sbf"));

    std::ofstream(dir / "sounds/sbf-manifest.tsv", std::ios::app) << "a\tb\n";
    const RunResult damaged = runTool({"pack", dir / "sounds", dir / "new.sbf"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("damaged manifest: " + (dir / "sounds/sbf-manifest.tsv") + ", line 6"),
              std::string::npos)
        << damaged.err;
    EXPECT_FALSE(fileExists(dir / "new.sbf"));
}

TEST(FolderCommands, UnpackRefusesAFolderThatIsNotOurs)
{
    TempDir dir;
    writeFile(dir / "game.sbf", sbftest::block(100));
    fs::create_directory(dir / "mine");
    // A file that unpack did not write, with no manifest beside it, makes the folder someone
    // else's.
    writeFile(dir / "mine/letter.txt", Bytes{'h', 'i'});
    const RunResult result = runTool({"unpack", dir / "game.sbf", dir / "mine"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot unpack into folder: " + (dir / "mine")), std::string::npos) << result.err;
    // The refusal leaves the folder exactly as it was.
    EXPECT_EQ(listFolder(dir / "mine"), std::vector<std::string>{"letter.txt"});
}

TEST(FolderCommands, AFailedUnpackTakesAwayTheFolderItMade)
{
    TempDir dir;
    writeFile(dir / "game.sbf", sbftest::concat({sbftest::block(4000, 0x30), sbftest::block(100)}));
    // The first image cannot be written whole, so nothing is put in place.
    const RunResult result = runTool({"unpack", dir / "game.sbf", dir / "new/sounds"}, withFileSizeLimit(2048));
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("Error Exporting Sample"));
    // The folder that unpack created, which was missing before the run, must be gone after the
    // failure.
    EXPECT_FALSE(fs::exists(dir / "new/sounds"));
    // One that was there before stays, empty as it was.
    fs::create_directories(dir / "mine");
    EXPECT_EQ(runTool({"unpack", dir / "game.sbf", dir / "mine"}, withFileSizeLimit(2048)).status, 1);
    EXPECT_TRUE(fs::is_directory(dir / "mine"));
}

TEST(FolderCommands, DiffStatuses)
{
    TempDir dir;
    // b.sbf is junk followed by a.sbf's first block, so it lacks sample 1 compared with a; bad.sbf
    // holds only junk and fails to load.
    writeFile(dir / "a.sbf", sbftest::concat({sbftest::block(100), sbftest::block(40, 0x30)}));
    writeFile(dir / "b.sbf", sbftest::concat({sbftest::junk(5), sbftest::block(100)}));
    writeFile(dir / "bad.sbf", sbftest::concat({sbftest::junk(40)}));

    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {"Removed", {"diff", dir / "a.sbf", dir / "b.sbf"}, 1, "only in A: 1\n"},
        {"Added", {"diff", dir / "b.sbf", dir / "a.sbf"}, 1, "only in B: 1\n"},
        {"JunkIgnored", {"diff", dir / "b.sbf", dir / "b.sbf"}, 0, ""},
        {"OneOperand", {"diff", dir / "a.sbf"}, 2, ""},
        {"Unreadable", {"diff", dir / "a.sbf", dir / "bad.sbf"}, 1, ""},
        {"Missing", {"diff", dir / "none.sbf", dir / "a.sbf"}, 1, ""},
    };
    // OneOperand is a usage error with status 2, apart from the status 1 of a difference or a load
    // failure; Unreadable and Missing print nothing on standard output.
    for (const auto& c : cases) {
        const RunResult result = runTool(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
    }
    // The unreadable case reports a load error on standard error.
    EXPECT_NE(runTool({"diff", dir / "a.sbf", dir / "bad.sbf"}).err.find("Error Loading SBF File"), std::string::npos);
}

} // namespace
} // namespace tooltest
