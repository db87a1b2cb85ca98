// sbftool patch, end to end: create then apply gives the modded archive, two
// mods merge or collide, and whatever fails writes nothing.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tooltest {
namespace {

using testing::HasSubstr;

// Each test starts from base.sbf, an archive of samples 0 to 4, and builds modded archives and
// patches against it in dir.
class PatchTest : public testing::Test {
protected:
    Bytes sample(int i) const
    {
        // Sample i is block(audio(100 + 30 * i, i)), so every index gives a distinct block; sample
        // 10 is block(audio(400, 10)), which the expected texts below rely on.
        return block(audio(static_cast<std::size_t>(100 + 30 * i), static_cast<std::uint8_t>(i)));
    }
    Bytes archiveOf(const std::vector<int>& samples) const
    {
        std::vector<Bytes> blocks;
        for (const int i : samples)
            blocks.push_back(sample(i));
        return concat(blocks);
    }
    // Writes the bytes under dir and returns the full path, so a call can sit inside an argument
    // list.
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        writeFile(dir / name, bytes);
        return dir / name;
    }
    // A patch made by the tool from base (samples 0 to 4) to modded.
    std::string patchTo(const std::string& name, const std::vector<int>& modded) const
    {
        const std::string patch = dir / name;
        // Creates the modded archive as name.sbf and makes the patch from base to it.
        const RunResult r = runTool({"patch", "create", base, write(name + ".sbf", archiveOf(modded)), patch});
        EXPECT_EQ(r.status, 0) << r.err;
        // patch create is expected to print nothing on success.
        EXPECT_EQ(r.out + r.err, "");
        return patch;
    }

    TempDir dir;
    // Members are initialised in declaration order, so dir exists before base is written into it;
    // declaring dir below base would use it before it is constructed.
    const std::string base = write("base.sbf", archiveOf({0, 1, 2, 3, 4}));
    const std::string out = dir / "out.sbf";
};

TEST_F(PatchTest, ApplyingThePatchToItsBaseGivesTheModdedArchive)
{
    // 10 and 11 are new; 1 changed to 10, 3 removed, 4 moved to the start.
    const std::string patch = patchTo("mod.sbfpatch", {4, 0, 10, 2, 11});
    const RunResult r = runTool({"patch", "apply", base, patch, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(readFile(out), archiveOf({4, 0, 10, 2, 11}));
    // The patch must hold little more than the two new blocks, under 600 bytes of overhead, rather
    // than the whole modded archive.
    EXPECT_LT(readFile(patch).size(), sample(10).size() + sample(11).size() + 600);
}

// The blocks come from the base's file, not from memory: junk between them
// and a cut-off last block must still give the modded archive exactly.
TEST_F(PatchTest, AnUntidyBaseGivesTheModdedArchiveExactly)
{
    const Bytes last = sample(3);
    // The base's last block is cut after 70 bytes; the expected archive holds that block padded
    // with zeros to its full length.
    const Bytes cut(last.begin(), last.begin() + 70);
    Bytes whole = cut;
    whole.resize(last.size(), 0);
    const std::string untidy =
        write("untidy.sbf", concat({sbftest::junk(5), sample(0), sbftest::junk(40), sample(1), sample(2), cut}));
    // The modded archive reorders the untidy base: padded last block first, then 0, the new 10 and
    // 2; sample 1 is dropped.
    const Bytes modded = concat({whole, sample(0), sample(10), sample(2)});
    const std::string patch = dir / "mod.sbfpatch";
    ASSERT_EQ(runTool({"patch", "create", untidy, write("mod.sbf", modded), patch}).status, 0);

    const RunResult r = runTool({"patch", "apply", untidy, patch, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out), modded);
    // Only the one new block is stored.
    EXPECT_LT(readFile(patch).size(), sample(10).size() + 600);
}

TEST_F(PatchTest, InfoAndCheckSayWhatItDoesAndWhetherItApplies)
{
    // From base, 1 becomes 10 and 3 moves to the end, which info reports as "move 4 after 2".
    const std::string patch = patchTo("mod.sbfpatch", {0, 10, 2, 4, 3});
    const RunResult info = runTool({"patch", "info", patch});
    EXPECT_EQ(info.status, 0);
    EXPECT_THAT(info.out, HasSubstr("base 5 samples sha256 "));
    EXPECT_THAT(info.out, HasSubstr("\nresult 5 samples\nchange 1 (" + std::to_string(audio(400, 10).size()) +
                                    " bytes)\nmove 4 after 2\n"));

    const RunResult check = runTool({"patch", "check", base, patch});
    EXPECT_EQ(check.status, 0) << check.err;
    // check names the patch with its position among the arguments, (1), and says it was made on
    // this exact archive.
    EXPECT_EQ(check.out, patch + " (1): made on this archive\napplies\n");

    // Another version: a sample added at the front, sample 1 (changed by the patch) gone.
    const std::string other = write("other.sbf", archiveOf({7, 0, 2, 3, 4}));
    const RunResult missing = runTool({"patch", "check", other, patch});
    EXPECT_EQ(missing.status, 1);
    // Sample 1 is absent from other, so the change to it is reported missing, while the extra
    // front sample causes no conflict.
    EXPECT_THAT(missing.out, HasSubstr("made on another version (5 samples)\nmissing 1: " + patch + " (1): change 1"));
    EXPECT_THAT(missing.out, HasSubstr("does not apply: 1 missing, 0 conflicts\n"));
}

TEST_F(PatchTest, MissingSamplesWriteNothingUnlessPartial)
{
    // The patch replaces 1 with 10 and 4 with 11; other lacks sample 1.
    const std::string patch = patchTo("mod.sbfpatch", {0, 10, 2, 3, 11});
    const std::string other = write("other.sbf", archiveOf({0, 2, 3, 4}));
    // Without --partial a missing sample stops the apply and no output file is made.
    const RunResult refused = runTool({"patch", "apply", other, patch, "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.out, HasSubstr("missing 1: "));
    EXPECT_THAT(refused.err, HasSubstr("nothing written"));
    EXPECT_FALSE(fileExists(out));

    const RunResult partial = runTool({"patch", "apply", other, patch, "-o", out, "--partial"});
    ASSERT_EQ(partial.status, 0) << partial.err;
    // --partial applies what it can: 4 still becomes 11, and the change to the absent sample 1 is
    // dropped, giving {0, 2, 3, 11}.
    EXPECT_EQ(readFile(out), archiveOf({0, 2, 3, 11}));
}

TEST_F(PatchTest, ConflictsAreListedAndSettledAsAsked)
{
    // Patch a changes sample 1 to 10; patch b removes sample 1 and adds 11 after 4, so both touch
    // sample 1.
    const std::string a = patchTo("a.sbfpatch", {0, 10, 2, 3, 4});
    const std::string b = patchTo("b.sbfpatch", {0, 2, 3, 4, 11});
    const RunResult refused = runTool({"patch", "apply", base, a, b, "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "conflict 1: " + a + " (1): change (" + std::to_string(audio(400, 10).size()) +
                               " bytes); " + b + " (2): remove\n");
    EXPECT_THAT(refused.err, HasSubstr("nothing written: 1 conflicts"));
    EXPECT_FALSE(fileExists(out));

    // Both add something different after sample 4 too, which merges.
    ASSERT_EQ(runTool({"patch", "apply", base, a, b, "-o", out, "--on-conflict", "first"}).status, 0);
    // first lets the earlier patch on the command line win, so a's change stands.
    EXPECT_EQ(readFile(out), archiveOf({0, 10, 2, 3, 4, 11}));
    ASSERT_EQ(runTool({"patch", "apply", base, a, b, "-o", out, "--on-conflict=last"}).status, 0);
    // last lets b's removal win.
    EXPECT_EQ(readFile(out), archiveOf({0, 2, 3, 4, 11}));

    const std::string choices = write("choices.txt", {});
    // A comment line, then "1 base" ending in CRLF: sample 1 keeps its base block, and the
    // carriage return is accepted.
    writeFile(choices, Bytes{'#', ' ', 'k', 'e', 'e', 'p', '\n', '1', ' ', 'b', 'a', 's', 'e', '\r', '\n'});
    const RunResult chosen = runTool({"patch", "apply", base, a, b, "-o", out, "--choose", choices});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(readFile(out), archiveOf({0, 1, 2, 3, 4, 11}));

    // Sample 3 is untouched by both patches, so a choice for it is refused.
    writeFile(choices, Bytes{'3', ' ', '2', '\n'});
    const RunResult wrong = runTool({"patch", "apply", base, a, b, "-o", out, "--choose", choices});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("sample 3 has no conflict to choose for"));
}

// --choose opens its file as every other input is: a FIFO or a device is
// refused rather than waited on or read without end, and a file or a line
// far larger than any list of choices is refused before it is held.
TEST_F(PatchTest, ChoicesThatAreNoListAreRefused)
{
    const std::string a = patchTo("a.sbfpatch", {0, 10, 2, 3, 4});
    const std::string b = patchTo("b.sbfpatch", {0, 2, 3, 4, 11});
    const std::string fifo = dir / "choices.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir / "large.txt";
    {
        std::FILE* file = std::fopen(large.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Extends the empty file to 5 MiB, above the 4 MiB limit, without writing the bytes.
        ASSERT_EQ(::ftruncate(::fileno(file), 5 << 20), 0);
        std::fclose(file);
    }
    // One 64 KiB line of digits.
    const std::string longLine = write("long.txt", Bytes(64 * 1024, '1'));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.path().string(), "is a folder"},
        {large, "larger than 4 MiB"},
        {longLine, "line 1: longer than any choice"},
        {dir / "missing.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Every case must fail with exit 1, name the path and its reason, and leave no output
        // file.
        const RunResult r = runTool({"patch", "apply", base, a, b, "-o", out, "--choose", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_THAT(r.err, HasSubstr("cannot read the choices: " + c.path + ": " + c.reason));
        EXPECT_FALSE(fileExists(out));
    }
}

TEST_F(PatchTest, ADamagedPatchIsRefusedWithItsReasonAndNothingWritten)
{
    const std::string patch = patchTo("mod.sbfpatch", {0, 10, 2, 3, 4});
    Bytes bytes = readFile(patch);
    // Dropping the last 10 bytes leaves a file shorter than its header declares.
    bytes.resize(bytes.size() - 10);
    writeFile(patch, bytes);
    for (const auto& args : {std::vector<std::string>{"patch", "apply", base, patch, "-o", out},
                             std::vector<std::string>{"patch", "info", patch}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 1);
        // apply and info give the same exact message, with the size actually on disk.
        EXPECT_EQ(r.err, "sbftool: Error Loading SBF Patch: " + patch + ": cut short: its header promises more than the " +
                             std::to_string(bytes.size()) + " bytes there\n");
    }
    EXPECT_FALSE(fileExists(out));
}

TEST_F(PatchTest, ApplyInPlaceChangesTheBase)
{
    const std::string patch = patchTo("mod.sbfpatch", {0, 1, 2, 3, 4, 10});
    // -o naming the base itself writes the result in place.
    const RunResult r = runTool({"patch", "apply", base, patch, "-o", base});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(base), archiveOf({0, 1, 2, 3, 4, 10}));
}

TEST(PatchUsage, ErrorsExitWithTwo)
{
    // Usage errors exit with 2, apart from the 1 of failed work, and each also prints the patch
    // usage line.
    for (const auto& [args, problem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"patch", "apply", "a.sbf", "p.sbfpatch"}, "patch apply needs -o OUT.sbf"},
             {{"patch", "apply", "a.sbf", "p.sbfpatch", "-o", "x.sbf", "--on-conflict", "both"},
              "--on-conflict needs fail, first or last: both"},
             {{"patch", "info", "p.sbfpatch", "--partial"}, "work only with patch apply"},
             {{"patch", "mend", "a.sbf"}, "unknown patch command: mend"},
             {{"patch", "create", "a.sbf", "b.sbf"}, "too few arguments for patch create"},
             {{"patch"}, "too few arguments for patch"}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 2) << problem;
        EXPECT_THAT(r.err, HasSubstr(problem));
        EXPECT_THAT(r.err, HasSubstr("Usage: sbftool patch create|apply|info|check"));
    }
}

} // namespace
} // namespace tooltest
