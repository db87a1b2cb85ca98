// Command-line handling: usage errors, help, and that both touch no file.
#include "command_table.h"
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace tooltest {
namespace {

using testing::HasSubstr;

// One misuse of the tool. name labels the test, and args is the command line with each whole
// argument equal to ARCHIVE swapped for the real archive path. problem and usage are substrings
// that must both appear on stderr.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* problem; // expected on stderr
    const char* usage;   // the usage line that must follow it
};

// Makes gtest show only the case name when a test fails, instead of dumping the bytes of the
// struct.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has no state of its own: each case builds its own temporary directory, so no case can see what
// another left behind.
class UsageError : public testing::TestWithParam<UsageCase> {};

// For each misuse the test checks that the tool exits with status 2 and writes nothing on stdout.
// Stderr must hold both the problem and the usage line. The archive's bytes and its folder must be
// unchanged.
TEST_P(UsageError, ExitsWithTwoAndTheUsageOnStderrLeavingTheArchiveAlone)
{
    TempDir dir;
    const std::string archive = dir / "a.sbf";
    // The archive holds one audio block, so a command that wrongly ran would have something to
    // change; its bytes are kept to compare afterwards.
    const Bytes original = block(audio(100, 1));
    writeFile(archive, original);

    std::vector<std::string> args;
    // Only an argument that is exactly ARCHIVE is replaced; arguments such as "--at=end" or
    // "x.wav" are passed as written.
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "ARCHIVE" ? archive : arg);
    const RunResult r = runTool(args);

    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(GetParam().problem));
    EXPECT_THAT(r.err, HasSubstr(GetParam().usage));
    // Comparing the bytes catches a write in place. Listing the folder catches any output or
    // temporary file, such as x.sbf or x.wav, left beside the archive.
    EXPECT_EQ(readFile(archive), original);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.sbf"});
}

// The last lambda turns each case's name into its test name, so names must be unique and valid as
// gtest identifiers. In NegativeIndex "-1" is read as an option, not an index. IndexBeyond32Bits
// uses 4294967296, which is 2^32, one past the largest 32-bit unsigned value. "+0" is refused even
// though it parses as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command given", "Usage: sbftool COMMAND"},
        UsageCase{"UnknownCommand", {"frobnicate", "ARCHIVE"}, "unknown command: frobnicate", "Usage: sbftool COMMAND"},
        UsageCase{"HelpForUnknownCommand", {"help", "frobnicate"}, "unknown command: frobnicate", "Usage: sbftool"},
        UsageCase{"TooFewArguments", {"list"}, "too few arguments for list", "Usage: sbftool list ARCHIVE"},
        UsageCase{"TooManyArguments", {"list", "ARCHIVE", "x"}, "too many arguments", "Usage: sbftool list ARCHIVE"},
        UsageCase{"IndexNotANumber", {"remove", "ARCHIVE", "first"}, "INDEX must be", "Usage: sbftool remove"},
        UsageCase{"IndexWithSign", {"remove", "ARCHIVE", "+0"}, "INDEX must be", "Usage: sbftool remove"},
        UsageCase{"NegativeIndex", {"export", "ARCHIVE", "-1", "x.wav"}, "unknown option", "Usage: sbftool export"},
        UsageCase{"IndexBeyond32Bits", {"remove", "ARCHIVE", "4294967296"}, "INDEX must be", "Usage: sbftool remove"},
        UsageCase{"IndexWithTrailingText", {"export", "ARCHIVE", "1x", "x.wav"}, "INDEX must be",
                  "Usage: sbftool export"},
        UsageCase{"BadDirection", {"move", "ARCHIVE", "0", "sideways"}, "direction must be up or down",
                  "Usage: sbftool move"},
        UsageCase{"AtWithoutValue", {"add", "ARCHIVE", "x.wav", "--at"}, "--at needs a value", "Usage: sbftool add"},
        UsageCase{"AtNotANumber", {"add", "ARCHIVE", "x.wav", "--at=end"}, "--at needs a sample number",
                  "Usage: sbftool add"},
        UsageCase{"UnknownOption", {"list", "--frobnicate", "ARCHIVE"}, "unknown option for list: --frobnicate",
                  "Usage: sbftool list"},
        UsageCase{"OutputOnReadingCommand", {"list", "-o", "x.sbf", "ARCHIVE"}, "unknown option for list: -o",
                  "Usage: sbftool list"},
        UsageCase{"AtOnRemove", {"remove", "ARCHIVE", "0", "--at", "1"}, "unknown option for remove: --at",
                  "Usage: sbftool remove"},
        UsageCase{"OutputTwice", {"remove", "ARCHIVE", "0", "-o", "x.sbf", "--output=y.sbf"}, "given twice",
                  "Usage: sbftool remove"}),
    [](const testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

// The table the tool dispatches from, so that a new command is checked the day it lands.
std::vector<std::string> commandNames()
{
    std::vector<std::string> names;
    // Names follow the order of commandTable, and each is copied into a std::string so the tests
    // can concatenate it.
    for (const sbftool::CommandSpec& spec : sbftool::commandTable())
        names.emplace_back(spec.name);
    return names;
}

// Each of the three help spellings must exit 0 with an empty stderr. Its stdout must hold the
// exit-status summary and every command in the table.
TEST(Help, ToolHelpNamesEveryCommandOnStdout)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}, std::vector<std::string>{"help"}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_THAT(r.out, HasSubstr("Exit status: 0 success, 1 failure, 2 usage error."));
        // A command counts only at the start of an indented line, as "\n  NAME ". A mention in
        // prose, or a name that is the prefix of a longer one, does not match.
        for (const std::string& command : commandNames())
            EXPECT_THAT(r.out, HasSubstr("\n  " + command + " ")) << command;
    }
}

// Help reached as "help COMMAND" and as "COMMAND --help" must be byte-identical. It must begin
// with that command's usage line and leave stderr empty.
TEST(Help, EachCommandHasTheSameHelpBothWays)
{
    for (const std::string& command : commandNames()) {
        const RunResult viaHelp = runTool({"help", command});
        const RunResult viaOption = runTool({command, "--help"});
        EXPECT_EQ(viaHelp.status, 0) << command;
        EXPECT_EQ(viaOption.status, 0) << command;
        EXPECT_TRUE(viaHelp.out.starts_with("Usage: sbftool " + command + " ")) << viaHelp.out;
        EXPECT_EQ(viaHelp.out, viaOption.out) << command;
        // Joining both stderr texts checks that both are empty in one comparison.
        EXPECT_EQ(viaHelp.err + viaOption.err, "");
    }
}

// Pins the exact wording of output that scripts parse: verify's line kinds and its "clean" and
// "not clean" verdicts, list's row layout and the progress line. A change to any of these must
// fail here.
TEST(Help, DocumentsTheFormatsOtherProgramsParse)
{
    const RunResult verify = runTool({"help", "verify"});
    for (const char* line : {"block OFFSET SIZE LENGTH TAG", "skipped OFFSET LENGTH",
                             "truncated OFFSET AVAILABLE LENGTH", "trailing OFFSET LENGTH", "error OFFSET REASON",
                             "\"clean\"", "\"not clean\""})
        EXPECT_THAT(verify.out, HasSubstr(line));
    // The <TAB> in the expected text is the literal placeholder shown in the help, not a tab
    // character.
    EXPECT_THAT(runTool({"list", "-h"}).out, HasSubstr("Sample 1<TAB>DATA<TAB>672<TAB>640 bytes<TAB>0.29 secs"));
    EXPECT_THAT(runTool({"--help"}).out, HasSubstr("sbftool: VERB DONE/TOTAL"));
}

} // namespace
} // namespace tooltest
