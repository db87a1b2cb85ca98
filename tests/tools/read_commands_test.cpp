// list, verify and check: what they print and when they fail.
#include "fixtures.h"
#include "tool_runner.h"

#include "archive_walk.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tooltest {
namespace {

using testing::HasSubstr;

const std::string kUnsupported = "Unsupported sample format. Ensure 16bit Mono RIFF.";
const std::string kCannotImport = "Error Importing Sample";

Bytes junk(std::size_t length)
{
    return Bytes(length, 0xEE);
}

// --- list -----------------------------------------------------------------

TEST(List, PrintsTheEditorsRowsWithOffsetsAsFoundInTheFile)
{
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    // Lengths: 200/2000 = 0.1 s; 640/2205 = 0.2902 s, cut to 0.29; 882/441 = 2 s;
    // 123/441 = 0.2789 s, cut to 0.27.
    writeFile(archive, concat({junk(5), block(audio(200, 1), {kData, 1000, 2000}),
                               block(audio(640, 2), {kJunk, 1000, 2205}), block(audio(882, 3), {kCue, 1000, 441}),
                               block(audio(123, 4), {kNoCode, 1000, 441})}));

    const RunResult r = runTool({"list", archive});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Sample 0\tDATA\t5\t200 bytes\t0.1 secs\n"
                     "Sample 1\tJUNK\t261\t640 bytes\t0.29 secs\n"
                     "Sample 2\tCUE\t933\t882 bytes\t2 secs\n"
                     "Sample 3\tNONE\t1861\t123 bytes\t0.27 secs\n");
}

TEST(List, ABlockCutOffByTheEndOfTheFileKeepsTheSizeItsHeaderClaims)
{
    // 32 bytes claiming 4 GiB: listed at once, nothing allocated for the claim.
    TempDir dir;
    const std::string archive = dir / "claims.sbf";
    writeFile(archive, concat({block(audio(100, 1)), header(0xFFFFFFC0u)}));

    const RunResult r = runTool({"list", archive});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sample 0\tDATA\t0\t100 bytes\t0 secs\n"
                     "Sample 1\tDATA\t160\t4294967232 bytes\t97391.5 secs\n");
}

TEST(List, FailsWhenStandardOutputCannotBeWritten)
{
    if (!fileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir / "a.sbf", block(audio(100, 1)));
    RunOptions full;
    full.stdoutFile = "/dev/full";
    const RunResult r = runTool({"list", dir / "a.sbf"}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: cannot write to standard output\n");
}

TEST(List, PrintsNothingForAnArchiveWithoutSamples)
{
    TempDir dir;
    writeFile(dir / "empty.sbf", {});
    const RunResult r = runTool({"list", dir / "empty.sbf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(ListUnreadable, SaysErrorLoadingWithFileAndReasonAndPrintsNoRows)
{
    TempDir dir;
    const std::string archive = dir / "bad.sbf";
    GetParam().make(archive);

    const RunResult r = runTool({"list", archive});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sbftool: Error Loading SBF File: " + archive + ": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListUnreadable,
    testing::Values(UnreadableCase{"Missing", [](const std::string&) {}, "No such file or directory"},
                    UnreadableCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
                                   "is a folder"},
                    UnreadableCase{"ZeroSizeAfterAGoodBlock",
                                   [](const std::string& p) { writeFile(p, concat({block(audio(40, 1)), header(0)})); },
                                   sbf::describe(sbf::WalkError::ZeroSize) + std::string(" at offset 96")},
                    UnreadableCase{"JunkToTheEnd",
                                   [](const std::string& p) { writeFile(p, concat({block(audio(40, 1)), junk(32)})); },
                                   sbf::describe(sbf::WalkError::NoMarker) + std::string(" at offset 96")}),
    [](const testing::TestParamInfo<UnreadableCase>& p) { return std::string(p.param.name); });

// --- verify ---------------------------------------------------------------

struct VerifyCase {
    const char* name;
    Bytes file;
    std::string report;
    int status;
};

void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Verify : public testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, ReportsWhatTheReaderFindsAndWhetherTheFileIsClean)
{
    TempDir dir;
    const std::string archive = dir / "a.sbf";
    writeFile(archive, GetParam().file);

    const RunResult r = runTool({"verify", archive});

    EXPECT_EQ(r.out, GetParam().report);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, "");
}

const Bytes kA = block(audio(100, 1));           // 160 bytes
const Bytes kB = block(audio(40, 2), {kJunk});   // 96 bytes
const std::string kLineA = "block 0 100 160 DATA\n";

std::string reason(sbf::WalkError error)
{
    return sbf::describe(error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Verify,
    testing::Values(
        VerifyCase{"Clean", concat({kA, kB, block(audio(33, 3), {kCue}), block(audio(1, 4), {kNoCode})}),
                   kLineA + "block 160 40 96 JUNK\nblock 256 33 96 CUE\nblock 352 1 64 NONE\nclean\n", 0},
        VerifyCase{"Empty", {}, "clean\n", 0},
        VerifyCase{"JunkBeforeAndBetween", concat({junk(5), kA, junk(3), kB}),
                   "skipped 0 5\nblock 5 100 160 DATA\nskipped 165 3\nblock 168 40 96 JUNK\nnot clean\n", 1},
        VerifyCase{"TruncatedLastBlock", concat({kA, Bytes(kB.begin(), kB.begin() + 50)}),
                   kLineA + "block 160 40 96 JUNK\ntruncated 160 50 96\nnot clean\n", 1},
        VerifyCase{"TrailingBytes", concat({kA, junk(31)}), kLineA + "trailing 160 31\nnot clean\n", 1},
        VerifyCase{"OnlyTrailingBytes", junk(7), "trailing 0 7\nnot clean\n", 1},
        VerifyCase{"ZeroSize", concat({kA, header(0), kB}),
                   kLineA + "error 160 " + reason(sbf::WalkError::ZeroSize) + "\nnot clean\n", 1},
        VerifyCase{"JunkToTheEnd", concat({kA, junk(32)}),
                   kLineA + "skipped 160 32\nerror 160 " + reason(sbf::WalkError::NoMarker) + "\nnot clean\n", 1},
        VerifyCase{"BlockTooLarge", concat({kA, header(0xFFFFFFF0u)}),
                   kLineA + "error 160 " + reason(sbf::WalkError::BlockTooLarge) + "\nnot clean\n", 1}),
    [](const testing::TestParamInfo<VerifyCase>& p) { return std::string(p.param.name); });

TEST(VerifyUnreadable, SaysErrorLoadingAndPrintsNothing)
{
    TempDir dir;
    const RunResult r = runTool({"verify", dir / "missing.sbf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sbftool: Error Loading SBF File: " + (dir / "missing.sbf") + ": No such file or directory\n");
}

// --- check ----------------------------------------------------------------

TEST(Check, AnswersForEveryFileInOrderWithTheEditorsRefusals)
{
    TempDir dir;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"mono16.wav", canonicalWav(audio(100, 1))},
        {"stereo.wav", canonicalWav(audio(100, 1), {.channels = 2})},
        {"float.wav", canonicalWav(audio(100, 1), {.formatTag = 3})},
        {"eightbit.wav", canonicalWav(audio(100, 1), {.bitsPerSample = 8})},
        {"fmt18.wav", canonicalWav(audio(100, 1), {.fmtLength = 18})},
        {"short.wav", canonicalWav(audio(4, 1))}, // 48 bytes
        {"nodata.wav", concat({canonicalWav({}), Bytes{'L', 'I', 'S', 'T', 4, 0, 0, 0, 1, 2, 3, 4}})},
        {"text.wav", Bytes(100, 'x')},
    };
    std::vector<std::string> args{"check"};
    for (const auto& [name, bytes] : files) {
        writeFile(dir / name, bytes);
        args.push_back(dir / name);
    }
    args.push_back(dir / "missing.wav");
    args.push_back(dir.path());

    const RunResult r = runTool(args);

    const std::string& d = dir.path();
    EXPECT_EQ(r.out, d + "/mono16.wav: ok\n" + d + "/stereo.wav: " + kUnsupported + "\n" + d + "/float.wav: " +
                         kUnsupported + "\n" + d + "/eightbit.wav: " + kUnsupported + "\n" + d + "/fmt18.wav: " +
                         kUnsupported + "\n" + d + "/short.wav: " + kCannotImport + "\n" + d +
                         "/nodata.wav: " + kCannotImport + "\n" + d + "/text.wav: " + kUnsupported + "\n" + d +
                         "/missing.wav: " + kCannotImport + "\n" + d + ": " + kCannotImport + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
}

TEST(Check, ExitsWithZeroWhenEveryFileCanBeImported)
{
    TempDir dir;
    writeFile(dir / "a.wav", canonicalWav(audio(8, 1)));
    // A chunk after the audio is still the canonical layout.
    writeFile(dir / "b.wav", concat({canonicalWav(audio(100, 2)), Bytes{'L', 'I', 'S', 'T', 4, 0, 0, 0, 1, 2, 3, 4}}));
    const RunResult r = runTool({"check", dir / "a.wav", dir / "b.wav"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, (dir / "a.wav") + ": ok\n" + (dir / "b.wav") + ": ok\n");
}

} // namespace
} // namespace tooltest
