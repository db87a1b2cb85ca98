// Several files into an archive in one go: what was taken, what was refused
// and why, what was noted, and an archive left as it was when asked.
#include "batch_import.h"

#include "byte_builders.h"
#include "messages.h"
#include "temp_files.h"
#include "tone_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace cv = sbf::convert;
using sbftest::Bytes;

// Files a batch meets, each made in the test's folder.
enum class File { Wav, Silent, FloatStereo, NotSound, Missing };

// Each kind has its own fixed file name, so a path in a batch can be built from the kind alone.
const char* nameOf(File file)
{
    switch (file) {
    case File::Wav: return "voice.wav";
    case File::Silent: return "silent.wav";
    case File::FloatStereo: return "stereo.wav";
    case File::NotSound: return "notes.wav";
    case File::Missing: return "missing.wav";
    }
    // This return is reached only for a value outside the enum, since the switch covers all five
    // kinds.
    return "";
}

// Writes the file for one kind into the folder. Missing writes nothing, so its path stays absent.
void make(File file, const sbftest::TempDir& dir)
{
    const std::string path = dir / nameOf(file);
    switch (file) {
    case File::Wav:
        // A patterned WAV, which the first case expects to be taken with or without conversion.
        sbftest::writeFile(path, sbftest::canonicalWav(sbftest::pattern(4000, 0x20)));
        break;
    case File::Silent:
        // The same size but all zero bytes, so its loudness cannot be measured; the loudness case
        // expects a note for it.
        sbftest::writeFile(path, sbftest::canonicalWav(Bytes(4000, 0)));
        break;
    case File::FloatStereo:
        // A fatal assertion in this void helper returns from make only, and the calling test keeps
        // running.
        ASSERT_TRUE(sbftest::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                       {.seconds = 0.1, .sampleRate = 22050, .channels = 2}));
        break;
    case File::NotSound:
        sbftest::writeFile(path, Bytes(20, 'x')); // too short to be read at all
        break;
    case File::Missing:
        break;
    }
}

// A refusal reduced for comparison: the index into the batch's paths, the message constant, and
// whether any reason text was given.
struct Refused {
    std::size_t file;
    std::string_view text;
    bool withReason; // a conversion says why
    // Defaulted equality lets whole vectors of refusals be compared with one EXPECT_EQ.
    bool operator==(const Refused&) const = default;
};

// Lets gtest print a mismatched refusal readably instead of as raw bytes.
void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.file << ": " << r.text << (r.withReason ? " (with a reason)" : "");
}

// One batch: its files in order, the conversion if any, whether one refusal undoes what was taken,
// and the expected taken count, refusals and notes.
struct BatchCase {
    const char* name;
    std::vector<File> files;
    std::optional<cv::ConvertOptions> conversion;
    bool allOrNothing;
    std::uint32_t taken;
    std::vector<Refused> refused;
    std::vector<std::size_t> noted;
};

// Prints only the name, so failure messages stay short.
void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto kRefused = sbf::message::kErrorImporting;
constexpr auto kUnsupported = sbf::message::kUnsupportedFormat;

// Only the loudness target is set; every other option keeps its default.
cv::ConvertOptions toLoudness(double lufs)
{
    cv::ConvertOptions options;
    options.loudness = lufs;
    return options;
}

class BatchImportTest : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchImportTest, TakesRefusesAndNotes)
{
    const BatchCase& c = GetParam();
    sbftest::TempDir dir;
    std::vector<std::string> paths;
    // Files are made in batch order, so the index a refusal or note reports is the file's index in
    // paths.
    for (const File file : c.files) {
        make(file, dir);
        paths.push_back(dir / nameOf(file));
    }
    // Two samples already there; the batch goes between them.
    sbftest::writeFile(dir / "a.wav", sbftest::canonicalWav(sbftest::pattern(100, 0x30)));
    sbftest::writeFile(dir / "b.wav", sbftest::canonicalWav(sbftest::pattern(200, 0x40)));
    sbf::SbfArchive archive;
    // Indices 0 and 1 append a and b in turn.
    ASSERT_GT(archive.addSample(0, dir / "a.wav"), 0);
    ASSERT_GT(archive.addSample(1, dir / "b.wav"), 0);
    // Kept so that the last check can find b after the batch by its unchanged size.
    const std::uint32_t lastSize = archive.sample(1)->size;

    cv::BatchImportOptions options;
    options.conversion = c.conversion;
    options.allOrNothing = c.allOrNothing;
    // Inserting at position 1 puts the batch between a and b.
    const cv::BatchImportResult result = cv::importBatch(archive, 1, paths, options);

    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.taken, c.taken);
    std::vector<Refused> refused;
    for (const auto& r : result.refused)
        refused.push_back({r.file, r.text, !r.reason.empty()});
    EXPECT_EQ(refused, c.refused);
    std::vector<std::size_t> noted;
    for (const auto& n : result.noted) {
        noted.push_back(n.file);
        EXPECT_FALSE(n.reason.empty());
    }
    EXPECT_EQ(noted, c.noted);
    // What was taken stands between the two samples, the rest after them.
    ASSERT_EQ(archive.getSampleCount(), 2 + c.taken);
    // b moves from index 1 to 1 + taken. With two taken, it ends at index 3 of 4.
    EXPECT_EQ(archive.sample(1 + c.taken)->size, lastSize);
}

// With no conversion, the float stereo file (index 1) is refused as unsupported, and the
// unreadable and missing files are refused without a reason. With a conversion, the float file is
// taken and both failures carry reasons. Under all-or-nothing, one refusal takes back the two
// already taken, so the expected count is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchImportTest,
    testing::Values(
        BatchCase{"wav_files_as_the_model_takes_them",
                  {File::Wav, File::FloatStereo, File::NotSound, File::Missing, File::Silent},
                  std::nullopt, false, 2,
                  {{1, kUnsupported, false}, {2, kRefused, false}, {3, kRefused, false}}, {}},
        BatchCase{"converted_files",
                  {File::Wav, File::FloatStereo, File::NotSound, File::Missing},
                  cv::ConvertOptions{}, false, 2,
                  {{2, kRefused, true}, {3, kRefused, true}}, {}},
        BatchCase{"a_silent_file_gets_a_note", {File::Silent, File::Wav}, toLoudness(-16), false, 2, {}, {0}},
        BatchCase{"all_or_nothing_takes_out_what_it_took",
                  {File::Wav, File::FloatStereo, File::NotSound},
                  cv::ConvertOptions{}, true, 0, {{2, kRefused, true}}, {}},
        BatchCase{"all_or_nothing_keeps_a_whole_batch", {File::Wav, File::FloatStereo},
                  cv::ConvertOptions{}, true, 2, {}, {}}),
    [](const testing::TestParamInfo<BatchCase>& param) { return std::string(param.param.name); });

// A stop asked before a file or during a conversion ends the batch there.
TEST(BatchImportCancel, StopsWhereAskedAndUndoesWhenAllOrNothing)
{
    sbftest::TempDir dir;
    make(File::Wav, dir);
    make(File::FloatStereo, dir);
    // Three paths, the first and last naming the same WAV file.
    const std::vector<std::string> paths = {dir / nameOf(File::Wav), dir / nameOf(File::FloatStereo),
                                            dir / nameOf(File::Wav)};
    for (const bool allOrNothing : {false, true}) {
        for (const bool duringConversion : {false, true}) {
            sbf::SbfArchive archive;
            cv::BatchImportOptions options;
            options.conversion = cv::ConvertOptions{};
            options.allOrNothing = allOrNothing;
            std::vector<std::size_t> started;
            // Records every file the batch starts. A false return stops the batch before that
            // file.
            options.startingFile = [&](std::size_t file) {
                started.push_back(file);
                // Without duringConversion, file 0 starts and file 1 is stopped before it begins.
                return duringConversion || file < 1;
            };
            // With duringConversion, every start is allowed, but the progress callback returns
            // false for file 1, so that file stops mid-conversion. The progress value is ignored.
            options.converting = [&](std::size_t file, double) { return !duringConversion || file < 1; };
            const cv::BatchImportResult result = cv::importBatch(archive, 0, paths, options);
            SCOPED_TRACE(testing::Message() << "allOrNothing " << allOrNothing << ", during " << duringConversion);
            EXPECT_TRUE(result.cancelled);
            // A stop is not a refusal, so nothing is listed as refused.
            EXPECT_TRUE(result.refused.empty());
            EXPECT_EQ(started, (std::vector<std::size_t>{0, 1})); // never past the file that stopped it
            // In both modes file 0 was finished before the stop. All-or-nothing takes it back,
            // giving 0; otherwise it stays, giving 1.
            EXPECT_EQ(result.taken, allOrNothing ? 0u : 1u);
            // The archive started empty, so its count must equal what remains taken.
            EXPECT_EQ(archive.getSampleCount(), result.taken);
        }
    }
}

} // namespace
