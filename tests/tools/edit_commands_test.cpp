// create, add, replace, remove and move: the archive they write, and that a
// failure leaves every file as it was.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace tooltest {
namespace {

using testing::HasSubstr;

// The message the tool prints when it refuses a WAV, here stereo.wav; expected errors are built as
// "sbftool: " + this + ": " + path.
const std::string kUnsupported = "Unsupported sample format. Ensure 16bit Mono RIFF.";

// Each test gets a fresh TempDir holding five mono WAVs w0.wav to w4.wav, a two-channel
// stereo.wav, and game.sbf made of the blocks of sounds 0, 1 and 2. Every expectation is a whole
// byte image put together from block(), so any change in a header or in block rounding shows up as
// a mismatch.
class EditTest : public testing::Test {
protected:
    // The WAVs come from canonicalWav, so importing one yields exactly block() of its sound;
    // stereo.wav differs only by channels = 2, which every import refuses.
    void SetUp() override
    {
        for (std::size_t i = 0; i < sounds.size(); ++i)
            writeFile(wav(i), canonicalWav(sounds[i]));
        writeFile(dir / "stereo.wav", canonicalWav(audio(100, 9), {.channels = 2}));
        writeFile(archive, original());
    }

    // Path of sound i's WAV, e.g. wav(3) is dir/w3.wav; i must be a valid index into sounds.
    std::string wav(std::size_t i) const { return dir / ("w" + std::to_string(i) + ".wav"); }
    // The block an import of sound i is expected to give, the unit every expected archive is
    // concatenated from.
    Bytes imported(std::size_t i) const { return block(sounds[i]); }
    // The archive holds sounds 0, 1 and 2; sounds 3 and 4 are only WAV files.
    Bytes original() const { return concat({imported(0), imported(1), imported(2)}); }

    // The archive, untouched, and nothing else new in the folder.
    void expectUnchanged(const std::vector<std::string>& extraNames = {}) const
    {
        // Comparing the whole folder listing, not only the archive, also catches a leftover
        // temporary file or an output written where none should be.
        EXPECT_EQ(readFile(archive), original());
        std::vector<std::string> names = {"game.sbf", "stereo.wav", "w0.wav", "w1.wav", "w2.wav", "w3.wav", "w4.wav"};
        names.insert(names.end(), extraNames.begin(), extraNames.end());
        // extraNames go on the end, so the list is sorted before the comparison; e.g. "more.sbf"
        // has to land between "game.sbf" and "stereo.wav".
        std::sort(names.begin(), names.end());
        EXPECT_EQ(listFolder(dir.path()), names);
    }

    // Must stay declared before archive: members initialize in declaration order, and archive's
    // initializer reads dir.
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    // Sizes around the 32-byte rounding of blocks.
    const std::vector<Bytes> sounds = {audio(100, 0), audio(32, 1), audio(33, 2), audio(8, 3), audio(1000, 4)};
};

// --- create ---------------------------------------------------------------

TEST_F(EditTest, CreateTakesFilesInTheOrderGiven)
{
    const std::string out = dir / "new.sbf";
    // The order 4, 0, 3 is neither index order nor name order, so the expected concatenation shows
    // that the archive follows the order of the arguments.
    const RunResult r = runTool({"create", out, wav(4), wav(0), wav(3)});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without a terminal, a successful create prints nothing at all, on either stream.
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(readFile(out), concat({imported(4), imported(0), imported(3)}));
}

// With stderr presented as a terminal, create prints a counter whose updates each begin with a
// carriage return, so they overwrite one line, from 0/2 up to 2/2, followed by the saving line.
// Only the start and the end are checked, so the updates in between may vary.
TEST_F(EditTest, CreateShowsProgressOnATerminal)
{
    const std::string out = dir / "new.sbf";
    RunOptions watched;
    watched.stderrTerminal = true;
    const RunResult r = runTool({"create", out, wav(0), wav(1)}, watched);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("\rsbftool: importing 0/2")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\rsbftool: importing 2/2\r\nsbftool: saving " + out + "\r\n")) << r.err;
}

TEST_F(EditTest, CreateTakesAFoldersWavFilesInNaturalOrder)
{
    const std::string folder = dir / "in";
    std::filesystem::create_directory(folder);
    writeFile(folder + "/Sample 10.wav", canonicalWav(sounds[0]));
    writeFile(folder + "/Sample 2.wav", canonicalWav(sounds[1]));
    writeFile(folder + "/Sample 1.WAV", canonicalWav(sounds[2]));
    writeFile(folder + "/.hidden.wav", canonicalWav(sounds[3]));
    writeFile(folder + "/notes.txt", Bytes(100, 'x'));
    std::filesystem::create_directory(folder + "/sub.wav");
    const std::string out = dir / "new.sbf";

    // The folder sits between wav(4) and wav(3), so its three blocks must come between theirs.
    const RunResult r = runTool({"create", out, wav(4), folder, wav(3)});

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out), concat({imported(4), imported(2), imported(1), imported(0), imported(3)}));
}

// Non-ASCII characters in the folder, file and archive names must pass through unchanged on import
// and when reported back.
TEST_F(EditTest, CreateWithNonAsciiNames)
{
    const std::string folder = dir / "Klänge ñ 音";
    std::filesystem::create_directory(folder);
    writeFile(folder + "/Sämple 1.wav", canonicalWav(sounds[1]));
    const std::string out = dir / "Ärchiv.sbf";

    ASSERT_EQ(runTool({"create", out, folder}).status, 0);

    EXPECT_EQ(readFile(out), imported(1));
    // check must echo the path byte for byte and report the file as ok.
    const RunResult check = runTool({"check", folder + "/Sämple 1.wav"});
    EXPECT_EQ(check.out, folder + "/Sämple 1.wav: ok\n");
}

// Every bad file is reported, one line each in argument order, so the tool keeps checking after
// the first refusal. wav(0) and wav(1) import fine, yet new.sbf must not appear.
TEST_F(EditTest, CreateRefusesEveryBadFileAndWritesNothing)
{
    const std::string out = dir / "new.sbf";
    const RunResult r = runTool({"create", out, wav(0), dir / "stereo.wav", dir / "missing.wav", wav(1)});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: " + kUnsupported + ": " + (dir / "stereo.wav") +
                         "\nsbftool: Error Importing Sample: " + (dir / "missing.wav") + "\n");
    expectUnchanged();
}

// Running create onto the existing game.sbf with nothing but a refused file must leave the old
// archive bytes in place.
TEST_F(EditTest, CreateOverAnExistingArchiveKeepsItWhenAFileIsRefused)
{
    const RunResult r = runTool({"create", archive, dir / "stereo.wav"});
    EXPECT_EQ(r.status, 1);
    expectUnchanged();
}

// An empty folder yields no samples; the refusal names the output path, and "empty" is the only
// new folder entry allowed.
TEST_F(EditTest, CreateFromAnEmptyFolderSaysThereAreNoSamples)
{
    std::filesystem::create_directory(dir / "empty");
    const RunResult r = runTool({"create", dir / "new.sbf", dir / "empty"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: SBF has no samples: " + (dir / "new.sbf") + "\n");
    expectUnchanged({"empty"});
}

// --- add ------------------------------------------------------------------

struct AddCase {
    // Label of the case, also used as the generated test name.
    const char* name;
    // Arguments appended after the two WAVs, e.g. the --at option.
    std::vector<std::string> extraArgs;
    // The expected archive as sound indexes, e.g. {3, 4, 0, 1, 2} when inserting at 0.
    std::vector<std::size_t> order; // indexes into sounds
};

// Lets GoogleTest print a case by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterized over AddCase while keeping EditTest's SetUp.
class Add : public EditTest, public testing::WithParamInterface<AddCase> {};

TEST_P(Add, InsertsTheFilesInOrderAtThePosition)
{
    // w3 and w4 are always added, in that order; the case's --at comes after the files, so the
    // option may follow the positional arguments.
    std::vector<std::string> args = {"add", archive, wav(3), wav(4)};
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());

    const RunResult r = runTool(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    std::vector<Bytes> blocks;
    for (const std::size_t i : GetParam().order)
        blocks.push_back(imported(i));
    EXPECT_EQ(readFile(archive), concat(blocks));
}

// Position 3 equals the sample count and gives the same result as leaving --at out; "--at=1"
// covers the joined spelling and puts both new blocks before the old sample 1.
INSTANTIATE_TEST_SUITE_P(Positions, Add,
                         testing::Values(AddCase{"AtTheEndByDefault", {}, {0, 1, 2, 3, 4}},
                                         AddCase{"AtTheStart", {"--at", "0"}, {3, 4, 0, 1, 2}},
                                         AddCase{"InTheMiddle", {"--at=1"}, {0, 3, 4, 1, 2}},
                                         AddCase{"AtTheCount", {"--at", "3"}, {0, 1, 2, 3, 4}}),
                         [](const testing::TestParamInfo<AddCase>& p) { return std::string(p.param.name); });

// --output comes before the archive and --at after the WAV. The new file holds sound 4 followed by
// the three old blocks, and the archive itself is left untouched.
TEST_F(EditTest, AddWithOutputLeavesTheArchiveAlone)
{
    const RunResult r = runTool({"add", "--output", dir / "more.sbf", archive, wav(4), "--at", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "more.sbf"), concat({imported(4), original()}));
    expectUnchanged({"more.sbf"});
}

// With 3 samples, 3 is the last valid insertion index (see AtTheCount); 4 is refused, and the
// message names the count.
TEST_F(EditTest, AddBeyondTheCountIsAnError)
{
    const RunResult r = runTool({"add", archive, wav(3), "--at", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: insertion index 4 is out of range: " + archive + " (3 samples)\n");
    expectUnchanged();
}

// w3 comes before the refused stereo.wav and imports fine, yet nothing is saved; only the bad file
// is reported.
TEST_F(EditTest, AddWithARefusedFileSavesNothing)
{
    const RunResult r = runTool({"add", archive, wav(3), dir / "stereo.wav", wav(4)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: " + kUnsupported + ": " + (dir / "stereo.wav") + "\n");
    expectUnchanged();
}

// A full block followed by a lone header(0) makes the archive fail to load. Only the message
// prefix is checked, because a reason follows it, and the damaged bytes must stay as they were.
TEST_F(EditTest, AddToADamagedArchiveSaysErrorLoading)
{
    const Bytes damaged = concat({imported(0), header(0)});
    writeFile(archive, damaged);
    const RunResult r = runTool({"add", archive, wav(3)});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Loading SBF File: " + archive + ": "));
    EXPECT_EQ(readFile(archive), damaged);
}

TEST_F(EditTest, EditingSavesInTheCleanForm)
{
    // Junk between blocks and trailing bytes are dropped, blocks close up.
    writeFile(archive, concat({Bytes(7, 0xEE), imported(0), Bytes(3, 0xEE), imported(1), Bytes(5, 0xEE)}));
    // Adding sound 2 to an archive of sounds 0 and 1 with 7 + 3 + 5 junk bytes must give exactly
    // original(), with all 15 junk bytes gone.
    ASSERT_EQ(runTool({"add", archive, wav(2)}).status, 0);
    EXPECT_EQ(readFile(archive), original());
}

// --- replace, remove, move --------------------------------------------------

struct EditCase {
    const char* name;
    std::vector<std::string> args; // after the archive; WAV n stands for wav(n)
    // The expected archive as sound indexes.
    std::vector<std::size_t> order;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class Edit : public EditTest, public testing::WithParamInterface<EditCase> {
protected:
    // Builds the command, the archive, then the case's args, turning each "WAV n" into wav(n):
    // "WAV 4" becomes dir/w4.wav through the digits after the 4-character prefix.
    std::vector<std::string> argsWith(const std::string& command) const
    {
        std::vector<std::string> args = {command, archive};
        for (const std::string& a : GetParam().args)
            args.push_back(a.starts_with("WAV ") ? wav(std::stoul(a.substr(4))) : a);
        return args;
    }
    // The archive expected after the edit, concatenated in the case's order.
    Bytes expected() const
    {
        std::vector<Bytes> blocks;
        for (const std::size_t i : GetParam().order)
            blocks.push_back(imported(i));
        return concat(blocks);
    }
};

TEST_P(Edit, ChangesTheArchiveInPlace)
{
    // The command is the case name up to its first underscore, e.g. "move_UpFromTheEnd" runs move,
    // so every case name must begin with a real command.
    const std::string command = std::string(GetParam().name).substr(0, std::string(GetParam().name).find('_'));
    const RunResult r = runTool(argsWith(command));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(readFile(archive), expected());
}

TEST_P(Edit, WritesToOutputLeavingTheArchiveAlone)
{
    const std::string command = std::string(GetParam().name).substr(0, std::string(GetParam().name).find('_'));
    std::vector<std::string> args = argsWith(command);
    // -o goes right after the command, ahead of the archive, so options are accepted before the
    // positional arguments as well.
    args.insert(args.begin() + 1, {"-o", dir / "edited.sbf"});
    const RunResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "edited.sbf"), expected());
    expectUnchanged({"edited.sbf"});
}

// "move 2 up" swaps samples 2 and 1, giving 0, 2, 1; "move 0 down" swaps samples 0 and 1; replace
// takes the index first and then the WAV.
INSTANTIATE_TEST_SUITE_P(Commands, Edit,
                         testing::Values(EditCase{"replace_First", {"0", "WAV 4"}, {4, 1, 2}},
                                         EditCase{"replace_Last", {"2", "WAV 3"}, {0, 1, 3}},
                                         EditCase{"remove_Middle", {"1"}, {0, 2}},
                                         EditCase{"remove_Last", {"2"}, {0, 1}},
                                         EditCase{"move_UpFromTheEnd", {"2", "up"}, {0, 2, 1}},
                                         EditCase{"move_DownFromTheStart", {"0", "down"}, {1, 0, 2}}),
                         [](const testing::TestParamInfo<EditCase>& p) {
                             std::string name = p.param.name;
                             // Drops the first underscore, so "replace_First" runs as
                             // replaceFirst. Every name needs one, since erasing at npos would
                             // throw std::out_of_range.
                             name.erase(name.find('_'), 1);
                             return name;
                         });

// Holds the whole command line, command included, with placeholders in place of the real paths.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args; // after "ARCHIVE" is put in place
    std::string error;             // ARCHIVE and DIR stand for the paths
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedEdit : public EditTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedEdit, FailsWithOneAndChangesNothing)
{
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(a == "ARCHIVE" ? archive : a.starts_with("DIR/") ? dir / a.substr(4) : a);
    std::string error = GetParam().error;
    // Only the first occurrence of each placeholder is replaced, which is enough because each
    // expected message holds at most one of each.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"DIR", dir.path()}, {"ARCHIVE", archive}}) {
        if (const auto at = error.find(from); at != std::string::npos)
            error.replace(at, from.size(), to);
    }

    const RunResult r = runTool(args);

    // Status 1 marks a refused operation, unlike the status 2 of the usage errors further down.
    // expectUnchanged then checks that no file appeared, temporary or output.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, error);
    expectUnchanged();
}

// Sample 1 is 32 bytes of 16-bit mono, so 16 frames. "0 1" asks for 22050 frames, past its end,
// and 0.00001 to 0.00002 s is 0.22 to 0.44 frames, which covers none; both are refused rather than
// clamped. SaveIntoMissingFolder names the -o path along with the system's error text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedEdit,
    testing::Values(
        RefusedCase{"ReplaceOutOfRange", {"replace", "ARCHIVE", "3", "DIR/w3.wav"},
                    "sbftool: sample index 3 is out of range: ARCHIVE (3 samples)\n"},
        RefusedCase{"ReplaceWithStereo", {"replace", "ARCHIVE", "1", "DIR/stereo.wav"},
                    "sbftool: " + kUnsupported + ": DIR/stereo.wav\n"},
        RefusedCase{"ReplaceWithMissingFile", {"replace", "ARCHIVE", "1", "DIR/missing.wav"},
                    "sbftool: Error Importing Sample: DIR/missing.wav\n"},
        RefusedCase{"RemoveOutOfRange", {"remove", "ARCHIVE", "3"},
                    "sbftool: sample index 3 is out of range: ARCHIVE (3 samples)\n"},
        RefusedCase{"MoveOutOfRange", {"move", "ARCHIVE", "7", "down"},
                    "sbftool: sample index 7 is out of range: ARCHIVE (3 samples)\n"},
        RefusedCase{"SetRateOutOfRange", {"set-rate", "ARCHIVE", "3", "44100"},
                    "sbftool: sample index 3 is out of range: ARCHIVE (3 samples)\n"},
        RefusedCase{"TrimOutOfRange", {"trim", "ARCHIVE", "3", "0", "0.001"},
                    "sbftool: sample index 3 is out of range: ARCHIVE (3 samples)\n"},
        RefusedCase{"TrimPastTheEnd", {"trim", "ARCHIVE", "1", "0", "1"},
                    "sbftool: sample 1 holds 16 frames at 22050 Hz; START to END must cover at least one of them: "
                    "ARCHIVE\n"},
        RefusedCase{"TrimToNoFrame", {"trim", "ARCHIVE", "1", "0.00001", "0.00002"},
                    "sbftool: sample 1 holds 16 frames at 22050 Hz; START to END must cover at least one of them: "
                    "ARCHIVE\n"},
        RefusedCase{"MoveFirstUp", {"move", "ARCHIVE", "0", "up"}, "sbftool: sample 0 is already the first: ARCHIVE\n"},
        RefusedCase{"MoveLastDown", {"move", "ARCHIVE", "2", "down"},
                    "sbftool: sample 2 is already the last: ARCHIVE\n"},
        RefusedCase{"SaveIntoMissingFolder", {"remove", "ARCHIVE", "0", "-o", "DIR/nowhere/x.sbf"},
                    "sbftool: Error Saving SBF File: DIR/nowhere/x.sbf: No such file or directory\n"}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

// --- set-rate -----------------------------------------------------------------

TEST_F(EditTest, SetRateChangesOnlyThatSamplesRateAndByteRate)
{
    // The expected bytes are the original with two little-endian 32-bit fields changed in sample
    // 1's header; at is where block 1 starts, right after block 0.
    Bytes expected = original();
    const std::size_t at = imported(0).size();
    const auto setU32 = [&expected](std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            expected[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // Rate at offset 4 and byte rate at offset 8; 88200 = 44100 × 2 bytes per 16-bit mono frame.
    setU32(at + 4, 44100);
    setU32(at + 8, 88200);

    const RunResult inPlace = runTool({"set-rate", archive, "1", "44100"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(inPlace.out + inPlace.err, "");
    EXPECT_EQ(readFile(archive), expected);

    // Back again, to another file: the original bytes exactly.
    const RunResult back = runTool({"set-rate", archive, "1", "22050", "-o", dir / "back.sbf"});
    ASSERT_EQ(back.status, 0) << back.err;
    // Setting 22050 back reproduces original() byte for byte, so 22050 is the rate block() writes
    // and nothing else in the block changed.
    EXPECT_EQ(readFile(dir / "back.sbf"), original());
    // With -o, the archive keeps the 44100 written by the first run.
    EXPECT_EQ(readFile(archive), expected);
}

// Rates below 1000, above 384000, zero, or not a number are usage errors with status 2, and no
// file is written.
TEST_F(EditTest, SetRateRefusesARateNoPlayerTakesAsAUsageError)
{
    for (const char* rate : {"999", "384001", "0", "fast"}) {
        const RunResult r = runTool({"set-rate", archive, "1", rate});
        EXPECT_EQ(r.status, 2) << rate;
        EXPECT_THAT(r.err, HasSubstr(std::string("RATE must be a rate from 1000 to 384000 Hz: ") + rate)) << rate;
    }
    expectUnchanged();
}

// --- trim ---------------------------------------------------------------------

TEST_F(EditTest, TrimKeepsTheFramesBetweenTheTimesAsAnImportOfThemWould)
{
    // Frames 10 to 30 of 50 at 22050 Hz: the header's chunk length and word
    // follow the audio as an import makes them, so the block is what
    // importing those 20 frames gives.
    const Bytes kept(sounds[0].begin() + 20, sounds[0].begin() + 60);
    // 0.00045351 s and 0.00136054 s are 9.9999 and 29.9999 frames at 22050 Hz, just under 10 and
    // 30. The expected block keeps frames 10 up to 30, which are bytes 20 to 60 of the 100-byte
    // sound.
    const RunResult r = runTool({"trim", archive, "0", "0.00045351", "0.00136054", "-o", dir / "out.sbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    // Only block 0 changes; blocks 1 and 2 follow unchanged, and because of -o the archive keeps
    // its original bytes.
    EXPECT_EQ(readFile(dir / "out.sbf"), concat({block(kept), imported(1), imported(2)}));
    EXPECT_EQ(readFile(archive), original());
}

TEST_F(EditTest, TrimRefusesTimesThatAreNotSecondsAsAUsageError)
{
    // The refused forms are START after END, a leading plus, a comma as the decimal mark, a word,
    // and START equal to END; each is a usage error with status 2.
    for (const auto& [start, end] : {std::pair{"0.5", "0.25"}, {"+0.5", "1"}, {"0,25", "1"}, {"0", "soon"}, {"0", "0"}}) {
        const RunResult r = runTool({"trim", archive, "0", start, end});
        EXPECT_EQ(r.status, 2) << start << ' ' << end;
        EXPECT_THAT(r.err, HasSubstr("START and END must be times in seconds")) << start << ' ' << end;
    }
    expectUnchanged();
}

// The edit would leave zero samples. The save refuses with the same message as an empty create,
// and the one-block archive is kept.
TEST_F(EditTest, RemovingTheOnlySampleIsRefusedLikeSavingAnEmptyArchive)
{
    const Bytes single = imported(0);
    writeFile(archive, single);
    const RunResult r = runTool({"remove", archive, "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: SBF has no samples: " + archive + "\n");
    EXPECT_EQ(readFile(archive), single);
}

TEST_F(EditTest, FullDiskKeepsTheOldArchiveAndLeavesNoTemporaryFile)
{
    // The archive is 320 bytes; with another 1056-byte block it cannot be written.
    const RunResult r = runTool({"add", archive, wav(4)}, withFileSizeLimit(1024));
    // The exact folder listing in expectUnchanged shows that no temporary file survived the failed
    // write.
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Saving SBF File: " + archive));
    expectUnchanged();
}

} // namespace
} // namespace tooltest
