// sbftool index, search and dupes end to end: each filter against a scan of
// what list --format tsv prints for every archive, duplicates against
// SHA-256 digests taken here of the WAV files export would write.
#include "folder_fixtures.h"
#include "sha256.h"
#include "tool_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace wstest {
namespace {

using testing::HasSubstr;
using tooltest::RunOptions;
using tooltest::RunResult;
using tooltest::runTool;

// Splits on newlines; a final newline adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Splits on every tab and keeps empty cells, so "a\t\tb" gives a, an empty cell and b; when no tab
// follows, substr takes the rest of the line.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto tab = line.find('\t', at);
        out.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos)
            return out;
        at = tab + 1;
    }
}

// std::from_chars ignores the locale, so a dot is read as the decimal point even under the German
// locale the tests set; text that does not start with a number leaves 0.
double number(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Fixed notation with two decimals, also free of the locale: -6.0206 becomes "-6.02".
std::string twoDecimals(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
}

// One sample as list --format tsv --hash --loudness prints it, with its
// archive and its peak worked out here from the export image.
struct ListedSample {
    // Path relative to the folder, as f.archives holds it.
    std::string archive;
    std::string line; // list's own line
    std::vector<std::string> cells; // index label tag offset size rate channels bits frames duration sha256 loudness
    std::string peak; // dBFS, two decimals; empty for silence
};

class WorkspaceCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // The tool's default index goes under the scratch directory's cache, and every command
        // runs under a locale whose decimal separator is a comma.
        environment.environment = {"XDG_CACHE_HOME=" + (f.dir / "cache"), "LC_ALL=de_DE.UTF-8"};
        for (const auto& [path, tones] : f.archives) {
            const RunResult listed =
                runTool({"list", f.folder + '/' + path, "--format", "tsv", "--hash", "--loudness"}, environment);
            ASSERT_EQ(listed.status, 0) << listed.err;
            const auto rows = lines(listed.out);
            // list prints a header row and then one row per sample, so one row more than the
            // archive has tones.
            ASSERT_EQ(rows.size(), tones.size() + 1);
            for (std::size_t i = 0; i < tones.size(); ++i) {
                ListedSample sample{path, rows[i + 1], fields(rows[i + 1]), {}};
                const Bytes image = toneImage(tones[i]);
                int highest = 0;
                // Peak over the export image after its 44-byte header, read as 16-bit
                // little-endian values.
                for (std::size_t at = 44; at + 1 < image.size(); at += 2)
                    highest = std::max(highest, std::abs(static_cast<int>(
                                                    static_cast<std::int16_t>(image[at] | (image[at + 1] << 8)))));
                // dBFS is 20 * log10(highest / 32768): a highest of 16384 gives -6.0206, kept as
                // -6.02; a silent sample keeps an empty peak, which within() puts outside every
                // range.
                if (highest > 0)
                    sample.peak = twoDecimals(20.0 * std::log10(highest / 32768.0));
                listed_.push_back(sample);
            }
        }
    }

    RunResult run(std::vector<std::string> args) const { return runTool(args, environment); }

    SampleFolder f;
    RunOptions environment;
    std::vector<ListedSample> listed_;
};

// A search filter: the options appended to search, and the predicate telling which listed samples
// it must keep.
struct FilterCase {
    const char* name;
    std::vector<std::string> options;
    std::function<bool(const ListedSample&)> keeps;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

bool within(const std::string& text, double low, double high)
{
    // Both ends are included; empty text, such as a silent sample's peak, is never within.
    return !text.empty() && number(text) >= low && number(text) <= high;
}

std::string sharedDigest()
{
    // Digest of the export image of the fixture's first tone in its first archive; the dupes test
    // shows three samples sharing it.
    return sbf::sha256Hex(toneImage(SampleFolder().archives[0].second[0]));
}

// Ranges are written low-high, so "-30--15" means -30 to -15; several options differ in case from
// the listed values (sAMPLE 1, junk, capital hex), so the search must ignore case there.
const FilterCase kFilters[] = {
    {"NoFilter", {}, [](const ListedSample&) { return true; }},
    {"LabelInAnyCase", {"--label", "sAMPLE 1"}, [](const ListedSample& s) { return s.cells[1] == "Sample 1"; }},
    {"Tag", {"--tag", "junk"}, [](const ListedSample& s) { return s.cells[2] == "JUNK"; }},
    {"DurationWithBothEndsIn", {"--duration", "0.1-0.2"}, [](const ListedSample& s) { return within(s.cells[9], 0.1, 0.2); }},
    {"Rate", {"--rate", "44100"}, [](const ListedSample& s) { return s.cells[5] == "44100"; }},
    {"NegativeLoudness", {"--loudness", "-30--15"}, [](const ListedSample& s) { return within(s.cells[11], -30, -15); }},
    {"Peak", {"--peak", "-7-0"}, [](const ListedSample& s) { return within(s.peak, -7, 0); }},
    {"Sha256InCapitals",
     {"--sha256", [] {
          std::string hex = sharedDigest();
          std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
          return hex;
      }()},
     [](const ListedSample& s) { return s.cells[10] == sharedDigest(); }},
    {"SeveralAtOnce",
     {"--tag", "DATA", "--rate", "22050", "--duration", "0.2-1"},
     [](const ListedSample& s) { return s.cells[2] == "DATA" && s.cells[5] == "22050" && within(s.cells[9], 0.2, 1); }},
    {"NothingMatches", {"--label", "no such label"}, [](const ListedSample&) { return false; }},
};

class SearchFilter : public WorkspaceCommands, public testing::WithParamInterface<FilterCase> {};

TEST_P(SearchFilter, FindsWhatAScanOfTheListingsFinds)
{
    // Expected output: the header row, then each kept sample's list line prefixed by its archive,
    // sorted as whole strings.
    std::vector<std::string> expected = {
        "archive\tindex\tlabel\ttag\toffset\tsize\trate\tchannels\tbits\tframes\tduration\tsha256\tloudness"};
    std::vector<std::string> sorted;
    for (const ListedSample& sample : listed_)
        if (GetParam().keeps(sample))
            sorted.push_back(sample.archive + '\t' + sample.line);
    std::sort(sorted.begin(), sorted.end());
    expected.insert(expected.end(), sorted.begin(), sorted.end());
    // Every case but NothingMatches must keep at least one sample, or it would pass whatever
    // search printed.
    ASSERT_GT(expected.size(), std::string_view(GetParam().name) == "NothingMatches" ? 0u : 1u) << "a case that tests nothing";

    std::vector<std::string> args = {"search", f.folder, "--format", "tsv"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchFilter, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

TEST_F(WorkspaceCommands, SearchJsonIsListsObjectsWithTheArchive)
{
    // list's JSON for voices.sbf is the reference for voices.sbf's objects in search's output.
    const RunResult listed = run({"list", f.folder + "/voices.sbf", "--format", "json", "--hash", "--loudness"});
    const RunResult found = run({"search", f.folder, "--format", "json"});
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> ours;
    for (std::string line : lines(found.out)) {
        // Search objects begin with the archive key; removing it must leave list's object for the
        // same sample.
        const std::string prefix = " {\"archive\": \"voices.sbf\", ";
        if (line.starts_with(prefix))
            ours.push_back(" {" + line.substr(prefix.size()));
    }
    std::vector<std::string> expected = lines(listed.out);
    // Drops list's first and last lines, which hold the array's brackets.
    expected = std::vector<std::string>(expected.begin() + 1, expected.end() - 1);
    // Trailing commas depend on an object's place in its array, so both sides lose them.
    for (std::string& line : expected)
        if (line.ends_with(','))
            line.pop_back();
    for (std::string& line : ours)
        if (line.ends_with(','))
            line.pop_back();
    EXPECT_EQ(ours, expected);
    // search's array opens with an object that carries its archive first, and a bracket follows
    // its last object.
    EXPECT_TRUE(found.out.starts_with("[\n {\"archive\": ")) << found.out;
    EXPECT_TRUE(found.out.ends_with("}\n]\n"));
}

TEST_F(WorkspaceCommands, DupesAreTheSamplesWhoseExportedFilesShareADigest)
{
    // Groups the fixture's samples by the digest of their export image; any group of two or more
    // is a set of duplicates.
    std::map<std::string, std::vector<std::string>> byDigest; // digest -> "archive\tindex"
    std::map<std::string, std::size_t> sizeOf;
    for (const auto& [path, tones] : f.archives)
        for (std::size_t i = 0; i < tones.size(); ++i) {
            const std::string digest = sbf::sha256Hex(toneImage(tones[i]));
            byDigest[digest].push_back(path + '\t' + std::to_string(i));
            // Size is the audio's byte count at two bytes per frame, so 4410 frames give 8820.
            sizeOf[digest] = tones[i].frames * 2;
        }
    std::multiset<std::string> expected;
    for (const auto& [digest, samples] : byDigest)
        if (samples.size() > 1)
            for (const std::string& sample : samples)
                expected.insert(digest + '\t' + std::to_string(sizeOf[digest]) + '\t' + sample);
    ASSERT_GE(expected.size(), 5u) << "the fixture shares tones";

    const RunResult r = run({"dupes", f.folder, "--format", "tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = lines(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "sha256\tsize\tarchive\tindex");
    EXPECT_EQ(std::multiset<std::string>(rows.begin() + 1, rows.end()), expected);

    // --no-update reads the index the TSV run just wrote; the shared digest's group lists its
    // three samples ordered by archive.
    const RunResult json = run({"dupes", f.folder, "--format", "json", "--no-update"});
    const std::string digest = sharedDigest();
    EXPECT_THAT(json.out, HasSubstr("{\"sha256\": \"" + digest + "\", \"size\": 8820, \"samples\": [{\"archive\": "
                                    "\"effects/steps.sbf\", \"index\": 1}, {\"archive\": \"music.SBF\", \"index\": 2}, "
                                    "{\"archive\": \"voices.sbf\", \"index\": 0}]}"));
}

TEST_F(WorkspaceCommands, IndexSaysWhatItDidAndNothingTheSecondTime)
{
    // Default header fields give a data length of 0, so broken.sbf is added and refused.
    sbftest::writeFile(f.folder + "/broken.sbf", sbftest::header(sbftest::HeaderFields{}));
    const RunResult first = run({"index", f.folder});
    ASSERT_EQ(first.status, 0) << first.err;
    // Each archive is listed as added, in path order, then the refusal with its reason, then the
    // totals.
    EXPECT_EQ(lines(first.out),
              (std::vector<std::string>{"added broken.sbf", "added effects/steps.sbf", "added music.SBF",
                                        "added voices.sbf",
                                        "refused broken.sbf: sample header with a data length of 0 at offset 0",
                                        "4 added, 0 changed, 0 removed, 1 refused"}));
    const RunResult second = run({"index", f.folder});
    // The second run finds the stored index current and reads nothing.
    EXPECT_EQ(second.out, "0 added, 0 changed, 0 removed, 0 refused\n");
    const std::string mine = f.dir / "mine.sqlite";
    // --index writes to the given file, which starts empty, so all four archives are added there
    // again.
    const RunResult elsewhere = run({"index", f.folder, "--index", mine});
    EXPECT_THAT(elsewhere.out, HasSubstr("4 added"));
    EXPECT_TRUE(sbftest::fileExists(mine));
}

TEST_F(WorkspaceCommands, AnArchiveClaimingGigabytesCostsTheMemoryOfWhatItHolds)
{
    // 96 bytes whose header claims 600 MB of audio, under a limit well below it.
    sbftest::HeaderFields fields;
    fields.size = 600'000'000;
    fields.chunkLength = fields.size;
    sbftest::writeFile(f.folder + "/claims.sbf", sbftest::concat({sbftest::header(fields), sbftest::noise(64, 3)}));
    RunOptions limited = environment;
    // 384 MiB is 402,653,184 bytes, below the 600,000,000 the header claims, so taking memory for
    // the claimed size at once would fail.
    limited.addressSpaceLimit = std::uint64_t{384} << 20;
    const RunResult indexed = runTool({"index", f.folder}, limited);
    ASSERT_EQ(indexed.status, 0) << indexed.err;
    const RunResult listed = runTool({"list", f.folder + "/claims.sbf", "--format", "tsv", "--hash", "--loudness"}, limited);
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Run without the limit, the search must hold the line list printed for the archive's first
    // sample, with the archive in front.
    const RunResult found = run({"search", f.folder, "--no-update", "--format", "tsv", "--label", "Sample 0"});
    EXPECT_THAT(lines(found.out), testing::Contains("claims.sbf\t" + lines(listed.out).at(1)));
}

TEST_F(WorkspaceCommands, CtrlCLeavesEveryArchiveInTheIndexWholeOrAbsent)
{
    constexpr std::size_t kSamples = 12;
    // 40 archives of 12 samples each make an indexing run long enough to interrupt.
    for (std::uint32_t a = 0; a < 40; ++a)
        writeArchive(f.folder + "/many/" + std::to_string(a) + ".sbf",
                     std::vector<ToneSpec>(kSamples, ToneSpec{30000 + a, 44100, 0.3, 20 + a, "data"}));
    const std::string index = f.dir / "index.sqlite";
    RunOptions interrupted = environment;
    // The signal comes once the index file exists, which the status check below expects to be
    // before indexing ends.
    interrupted.interruptWhen = [&] { return sbftest::fileExists(index); };
    const RunResult cut = runTool({"index", f.folder, "--index", index}, interrupted);
    ASSERT_NE(cut.status, 0) << "finished before the signal: make the folder larger";
    EXPECT_THAT(cut.err, HasSubstr("interrupted"));

    const RunResult found = run({"search", f.folder, "--no-update", "--index", index, "--format", "tsv"});
    ASSERT_EQ(found.status, 0) << found.err;
    // Counts search rows per archive; the header row's first cell, archive, is dropped.
    std::map<std::string, std::size_t> rowsOf;
    for (const std::string& line : lines(found.out))
        ++rowsOf[fields(line)[0]];
    rowsOf.erase("archive");
    // Each archive under many/ that appears at all must have all 12 rows; other archives are
    // compared with themselves and so always pass.
    for (const auto& [archive, rows] : rowsOf)
        EXPECT_EQ(rows, archive.starts_with("many/") ? kSamples : rows) << archive;

    const RunResult rest = run({"index", f.folder, "--index", index});
    ASSERT_EQ(rest.status, 0) << rest.err;
    // 43 archives in all, the fixture's three and the 40 added here; the rerun adds the ones the
    // cut run had not stored and changes none.
    EXPECT_THAT(rest.out, HasSubstr(std::to_string(43 - rowsOf.size()) + " added, 0 changed"));
    const std::string fresh = f.dir / "fresh.sqlite";
    run({"index", f.folder, "--index", fresh});
    // After the rerun the index must give the same search output as an index built in one go.
    EXPECT_EQ(run({"search", f.folder, "--no-update", "--index", index, "--format", "tsv"}).out,
              run({"search", f.folder, "--no-update", "--index", fresh, "--format", "tsv"}).out);
}

// A command line that must fail: status 2 for a bad argument, 1 for a folder not yet indexed or
// not found, as the cases below give.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // FOLDER stands for the sample folder
    int status;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusal : public WorkspaceCommands, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhyAndMakesNoIndex)
{
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args)
        if (arg == "FOLDER")
            arg = f.folder;
    const RunResult r = run(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    // A refusal prints nothing on stdout and creates no workspaces directory under the cache.
    EXPECT_FALSE(sbftest::fileExists(f.dir / "cache/sbfmanager/workspaces"));
}

// A range needs low, dash, high with low not above high and dot decimals: -10--20 runs backwards
// and -3,5-0 uses a comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"RangeWithoutDash", {"search", "FOLDER", "--duration", "5"}, 2, "--duration takes a range"},
        RefusalCase{"RangeBackwards", {"search", "FOLDER", "--loudness", "-10--20"}, 2, "--loudness takes a range"},
        RefusalCase{"RangeWithComma", {"search", "FOLDER", "--peak", "-3,5-0"}, 2, "--peak takes a range"},
        RefusalCase{"ShortDigest", {"search", "FOLDER", "--sha256", "abc"}, 2, "--sha256 takes 64 hex digits"},
        RefusalCase{"RateNotANumber", {"search", "FOLDER", "--rate", "fast"}, 2, "--rate takes a rate"},
        RefusalCase{"UnknownFormat", {"dupes", "FOLDER", "--format", "xml"}, 2, "unknown format \"xml\""},
        RefusalCase{"NoIndexYet", {"search", "FOLDER", "--no-update"}, 1, "has not been indexed yet"},
        RefusalCase{"NoSuchFolder", {"index", "/nonexistent/folder"}, 1, "cannot open the folder"}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace wstest
