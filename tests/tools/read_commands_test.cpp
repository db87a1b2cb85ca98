// list, verify and check: what they print and when they fail.
#include "fixtures.h"
#include "tool_runner.h"

#include "archive_walk.h"
#include "sha256.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace tooltest {
namespace {

using testing::HasSubstr;

// The exact message that check prints for a file whose audio format is refused; the check tests
// compare whole lines, so a change in the tool's wording must be made here too.
const std::string kUnsupported = "Unsupported sample format. Ensure 16bit Mono RIFF.";
// The message check prints when a file cannot be imported at all: too short, no usable data chunk,
// missing, or a folder.
const std::string kCannotImport = "Error Importing Sample";

// Filler of one repeated byte value that the tests use for bytes that are not a block, placed
// before, between or after real blocks.
Bytes junk(std::size_t length)
{
    return Bytes(length, 0xEE);
}

// --- list -----------------------------------------------------------------

TEST(List, PrintsTheEditorsRowsWithOffsetsAsFoundInTheFile)
{
    // Each block here takes its audio plus 32 bytes, rounded up to a multiple of 32: 200→256,
    // 640→672, 882→928. After the 5 junk bytes that gives offsets 5, 261, 933 and 1861.
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    // Lengths: 200/2000 = 0.1 s; 640/2205 = 0.2902 s, cut to 0.29; 882/441 = 2 s;
    // 123/441 = 0.2789 s, cut to 0.27.
    writeFile(archive, concat({junk(5), block(audio(200, 1), {kData, 1000, 2000}),
                               block(audio(640, 2), {kJunk, 1000, 2205}), block(audio(882, 3), {kCue, 1000, 441}),
                               block(audio(123, 4), {kNoCode, 1000, 441})}));

    // list gets no format option here, so this is the plain tab-separated listing with its
    // two-decimal cut durations.
    const RunResult r = runTool({"list", archive});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Sample 0\tDATA\t5\t200 bytes\t0.1 secs\n"
                     "Sample 1\tJUNK\t261\t640 bytes\t0.29 secs\n"
                     "Sample 2\tCUE\t933\t882 bytes\t2 secs\n"
                     "Sample 3\tNONE\t1861\t123 bytes\t0.27 secs\n");
}

// The header of sample 1 claims 0xFFFFFFC0 = 4294967232 bytes. Its duration is that size over
// 44100 bytes a second, about 97391.5 s. Sample 0, with 100 bytes, lasts under a hundredth of a
// second and so shows 0. Sample 1 sits at 160 because the 100-byte block rounds up to 160.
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
    // On systems without this device the test is skipped, not failed.
    if (!fileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir / "a.sbf", block(audio(100, 1)));
    // Every write to this device fails, so the tool's final output flush fails, and it must report
    // that and exit 1.
    RunOptions full;
    full.stdoutFile = "/dev/full";
    const RunResult r = runTool({"list", dir / "a.sbf"}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: cannot write to standard output\n");
}

// A zero-byte archive holds no samples and no damage: status 0, and both streams stay empty.
TEST(List, PrintsNothingForAnArchiveWithoutSamples)
{
    TempDir dir;
    writeFile(dir / "empty.sbf", {});
    const RunResult r = runTool({"list", dir / "empty.sbf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// --- list --format ----------------------------------------------------------

// Two samples of different formats, after junk: 2205 frames at 22050 Hz, and
// 1000 frames of 8-bit audio at 11025 Hz (0.0907 s).
Bytes twoFormats()
{
    // Header fields for the second sample: one byte per frame, so its 1000 bytes are 1000 frames.
    // At 11025 Hz that is 0.0907 s, which the formatted output shows as 0.091. So these formats
    // round to three places, while the plain listing cuts to two.
    sbftest::HeaderFields eightBit;
    eightBit.sampleRate = 11025;
    eightBit.byteRate = 11025;
    eightBit.blockAlign = 1;
    eightBit.bitsPerSample = 8;
    eightBit.chunkCode = "JUNK";
    // The offsets follow from this layout: 3 junk bytes put sample 0 at 3. Its 4410 audio bytes
    // plus 32 round up to 4448, putting sample 1 at 4451.
    return concat({junk(3), block(audio(4410, 1)), sbftest::blockWith(eightBit, audio(1000, 2))});
}

// One parameter per output format: the value passed to --format and the complete stdout expected
// for twoFormats().
struct FormatCase {
    const char* format;
    std::string expected;
};

// gtest calls this to print a parameter in failure messages; printing only the format name keeps
// the long expected text out of them.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.format;
}

class ListFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ListFormat, PrintsEveryPropertyUnderNamedColumns)
{
    TempDir dir;
    writeFile(dir / "a.sbf", twoFormats());
    const RunResult r = runTool({"list", dir / "a.sbf", "--format", GetParam().format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().expected);
}

// The name generator makes each test's name the format string. The format strings must therefore
// be unique and valid as test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    Formats, ListFormat,
    testing::Values(
        FormatCase{"tsv", "index\tlabel\ttag\toffset\tsize\trate\tchannels\tbits\tframes\tduration\n"
                          "0\tSample 0\tDATA\t3\t4410\t22050\t1\t16\t2205\t0.100\n"
                          "1\tSample 1\tJUNK\t4451\t1000\t11025\t1\t8\t1000\t0.091\n"},
        FormatCase{"csv", "index,label,tag,offset,size,rate,channels,bits,frames,duration\n"
                          "0,Sample 0,DATA,3,4410,22050,1,16,2205,0.100\n"
                          "1,Sample 1,JUNK,4451,1000,11025,1,8,1000,0.091\n"},
        FormatCase{"json", "[\n"
                           " {\"index\": 0, \"label\": \"Sample 0\", \"tag\": \"DATA\", \"offset\": 3, \"size\": 4410, "
                           "\"rate\": 22050, \"channels\": 1, \"bits\": 16, \"frames\": 2205, \"duration\": 0.100},\n"
                           " {\"index\": 1, \"label\": \"Sample 1\", \"tag\": \"JUNK\", \"offset\": 4451, \"size\": 1000, "
                           "\"rate\": 11025, \"channels\": 1, \"bits\": 8, \"frames\": 1000, \"duration\": 0.091}\n"
                           "]\n"}),
    [](const testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.format); });

// With no samples, csv still writes its header row and json writes an empty array. This shows the
// columns do not depend on there being rows.
TEST(ListFormat, AnEmptyArchiveGivesTheColumnsAlone)
{
    TempDir dir;
    writeFile(dir / "empty.sbf", {});
    EXPECT_EQ(runTool({"list", dir / "empty.sbf", "--format", "csv"}).out,
              "index,label,tag,offset,size,rate,channels,bits,frames,duration\n");
    EXPECT_EQ(runTool({"list", dir / "empty.sbf", "--format", "json"}).out, "[]\n");
}

// --hash adds a sha256 column; the same columns as the tsv format are printed, since tsv is the
// default format.
TEST(ListFormat, HashIsTheDigestOfTheExportedFileEvenForACutOffBlock)
{
    // The last block ends 100 bytes early: its image has zeros there, as the
    // exported file has.
    TempDir dir;
    // A 300-byte block rounds to 352 bytes, so the cut block starts at offset 352. Its header
    // still claims 640 bytes: 320 frames, 0.015 s.
    const Bytes first = block(audio(300, 1));
    Bytes cut = block(audio(640, 2));
    // The 640-byte block has no padding (640+32 is already a multiple of 32). So these 100 removed
    // bytes are its last 100 audio bytes.
    cut.resize(cut.size() - 100);
    writeFile(dir / "a.sbf", concat({first, cut}));

    const RunResult r = runTool({"list", dir / "a.sbf", "--hash"});

    ASSERT_EQ(r.status, 0) << r.err;
    // The expected image is the uncut block with those 100 bytes zeroed, which the exported file
    // must match.
    Bytes whole = block(audio(640, 2));
    std::fill(whole.end() - 100, whole.end(), 0);
    EXPECT_EQ(r.out, "index\tlabel\ttag\toffset\tsize\trate\tchannels\tbits\tframes\tduration\tsha256\n"
                     "0\tSample 0\tDATA\t0\t300\t22050\t1\t16\t150\t0.007\t" +
                         sbf::sha256Hex(exportImage(first)) +
                         "\n"
                         "1\tSample 1\tDATA\t352\t640\t22050\t1\t16\t320\t0.015\t" +
                         sbf::sha256Hex(exportImage(whole)) + "\n");
    // Export of the cut sample must give the same digest, tying the hash column to what export
    // writes.
    const RunResult exported = runTool({"export", dir / "a.sbf", "1", dir / "one.wav"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(sbf::sha256Hex(readFile(dir / "one.wav")), sbf::sha256Hex(exportImage(whole)));
}

TEST(ListFormat, LoudnessIsEmptyForSilenceAndNullInJson)
{
    // A full-scale square wave at 441 Hz, then silence.
    Bytes square;
    for (int i = 0; i < 22050; ++i) {
        // The sign flips every 25 frames: a 50-frame period at 22050 Hz, that is 441 Hz, over one
        // second of audio.
        const std::int16_t value = (i / 25) % 2 ? 16000 : -16000;
        // The low byte goes first: little-endian 16-bit samples.
        square.push_back(static_cast<std::uint8_t>(value & 0xFF));
        square.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    TempDir dir;
    // blockWith with default fields gives the rate the tsv header expects. The 4410 zero bytes are
    // a tenth of a second of silence.
    writeFile(dir / "a.sbf", concat({sbftest::blockWith({}, square), sbftest::blockWith({}, Bytes(4410, 0))}));

    const RunResult tsv = runTool({"list", dir / "a.sbf", "--loudness", "--format", "tsv"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    std::vector<std::string> lines;
    std::istringstream in(tsv.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // One header line and one row per sample.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], testing::EndsWith("\tduration\tloudness"));
    // Loudness is the last tab-separated field; the bounds below are wide so small measurement
    // changes do not break the test.
    const double lufs = std::stod(lines[1].substr(lines[1].rfind('\t') + 1));
    EXPECT_GT(lufs, -10.0);
    EXPECT_LT(lufs, 0.0);
    // For silence the loudness field is empty, so the row ends in a tab right after the duration.
    EXPECT_THAT(lines[2], testing::EndsWith("\t0.100\t"));

    const RunResult json = runTool({"list", dir / "a.sbf", "--loudness", "--format", "json"});
    EXPECT_THAT(json.out, HasSubstr("\"duration\": 0.100, \"loudness\": null}"));
}

// An unknown format is refused before anything is listed: exit status 2, nothing on stdout, and
// the accepted names are given in the message.
TEST(ListFormat, AnUnknownFormatIsAUsageError)
{
    TempDir dir;
    writeFile(dir / "a.sbf", block(audio(100, 1)));
    const RunResult r = runTool({"list", dir / "a.sbf", "--format", "xml"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("unknown format \"xml\" (tsv, csv or json)"));
}

// make prepares the path (or leaves it absent); reason is the text expected after the archive path
// in the error line.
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

// Even when earlier blocks are valid, any load failure means no rows are printed at all.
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

// Missing leaves the path uncreated, so the reason is the system's error text. In the last two
// cases the 40-byte block rounds to 96 bytes, so the fault is reported at offset 96.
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
    // Each case gives the archive bytes, the full verify report expected on stdout, and the exit
    // status: 0 only for a report ending in "clean".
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

// verify reports damage on stdout, not stderr, so stderr must stay empty for every case.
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

// 100 audio bytes plus 32 round up to 160.
const Bytes kA = block(audio(100, 1));           // 160 bytes
// 40 audio bytes plus 32 round up to 96.
const Bytes kB = block(audio(40, 2), {kJunk});   // 96 bytes
// A report line for a block reads: offset, audio size, block size, tag.
const std::string kLineA = "block 0 100 160 DATA\n";

// The expected texts use the library's own descriptions, so they follow any change in wording.
std::string reason(sbf::WalkError error)
{
    return sbf::describe(error);
}

// TrailingBytes and JunkToTheEnd differ only in length. 31 bytes after the last block are reported
// as trailing. 32 bytes are scanned, reported as skipped, and then end in a NoMarker error at the
// same offset. In ZeroSize and BlockTooLarge the report stops at the error, and kB after it is
// never listed.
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

// A file that cannot be opened is a load error on stderr, unlike damage inside a file, which
// verify reports on stdout.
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
    // Each file differs from a valid 16-bit mono canonical WAV in one way. Format refusals give
    // kUnsupported; files too short or without usable audio give kCannotImport.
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
    // A path that does not exist and a folder are also answered in order, both as kCannotImport.
    args.push_back(dir / "missing.wav");
    args.push_back(dir.path());

    const RunResult r = runTool(args);

    const std::string& d = dir.path();
    // Answers go to stdout, one line per argument in argument order. Any refusal makes the status
    // 1 while stderr stays empty.
    EXPECT_EQ(r.out, d + "/mono16.wav: ok\n" + d + "/stereo.wav: " + kUnsupported + "\n" + d + "/float.wav: " +
                         kUnsupported + "\n" + d + "/eightbit.wav: " + kUnsupported + "\n" + d + "/fmt18.wav: " +
                         kUnsupported + "\n" + d + "/short.wav: " + kCannotImport + "\n" + d +
                         "/nodata.wav: " + kCannotImport + "\n" + d + "/text.wav: " + kUnsupported + "\n" + d +
                         "/missing.wav: " + kCannotImport + "\n" + d + ": " + kCannotImport + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
}

// check exits 0 only if every file given can be imported.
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
