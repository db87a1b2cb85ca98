// Unpacking into a folder, packing it back, the manifest between them, and
// comparing two archives.
#include "archive_diff.h"
#include "archive_folder.h"
#include "byte_builders.h"
#include "folder_manifest.h"
#include "sbf_archive.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sbftest;
namespace fs = std::filesystem;

// Copies the characters as bytes, with no terminating zero.
Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Reads the whole file and returns its bytes unchanged as text.
std::string readText(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void load(sbf::SbfArchive& archive, const Bytes& bytes)
{
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
}

// What Save writes for an archive that loads from bytes.
Bytes savedForm(const Bytes& bytes, const TempDir& dir)
{
    sbf::SbfArchive archive;
    sbf::MemorySource source(bytes);
    // EXPECT is used rather than ASSERT, since a fatal assertion cannot return from a function
    // with a result; on a failed load the bytes still come back and the comparison fails.
    EXPECT_EQ(archive.loadFrom(source), -1);
    const std::string path = dir / "saved.sbf";
    EXPECT_GT(archive.saveFile(path), 0);
    Bytes saved = readFile(path);
    fs::remove(path);
    return saved;
}

// Packs the folder into a fresh archive and saves it. On a failed pack it prints describe(result)
// and returns no bytes, so the caller's comparison fails as well.
Bytes packed(const std::string& folder, const TempDir& dir)
{
    sbf::SbfArchive archive;
    const auto result = sbf::packFolder(folder, archive);
    EXPECT_TRUE(result.ok) << sbf::describe(result);
    if (!result.ok)
        return {};
    const std::string path = dir / "packed.sbf";
    EXPECT_GT(archive.saveFile(path), 0);
    return readFile(path);
}

// A block with zero fill, as imports and tidy archives have.
Bytes zeroFilledBlock(HeaderFields fields, std::uint8_t seed)
{
    Bytes out = block(fields, seed);
    // Everything past the 32-byte header and the audio is zeroed: for size 100, that is every byte
    // from offset 132 on.
    std::fill(out.begin() + 32 + fields.size, out.end(), std::uint8_t{0});
    return out;
}

TEST(Sha256, KnownDigests)
{
    // The 56-byte message needs a second padding chunk; the 112-byte one fills
    // two chunks before its padding.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const auto& [message, digest] : cases)
        EXPECT_EQ(sbf::sha256Hex(textBytes(message)), digest) << message;
    // A million 'a' bytes runs the digest through many chunks, not just one or two.
    EXPECT_EQ(sbf::sha256Hex(Bytes(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

struct ArchiveCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const ArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTripTest : public ::testing::TestWithParam<ArchiveCase> {};

// Unpacks the archive and checks each WAV file against the manifest. It then packs the folder and
// requires exactly what saving the loaded archive writes.
TEST_P(RoundTripTest, PackGivesBackTheSavedForm)
{
    TempDir dir;
    sbf::SbfArchive archive;
    load(archive, GetParam().bytes);
    const std::string folder = dir / "out";
    const auto result = sbf::unpackArchive(archive, folder);
    ASSERT_TRUE(result.ok) << sbf::describe(result);

    // Each file is what export writes, and the manifest names them in order.
    const auto parsed = sbf::parseManifest(readText(folder + "/sbf-manifest.tsv"));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The manifest holds one entry per sample, in sample order.
    ASSERT_EQ(parsed.entries.size(), archive.getSampleCount());
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        const Bytes blockBytes = sbf::wholeBlock(*archive.sample(i));
        const std::string name = "Sample " + std::to_string(i) + ".wav";
        EXPECT_EQ(parsed.entries[i].fileName, name);
        EXPECT_EQ(readFile(folder + "/" + name), exportImage(blockBytes)) << name;
    }
    // The images leave out fields such as the chunk length and word, so a byte-exact match means
    // pack restored them for every unedited file.
    EXPECT_EQ(packed(folder, dir), savedForm(GetParam().bytes, dir));
}

// Sets only the chunk code, size, chunk length and chunk word; every other header field keeps its
// default.
HeaderFields fields(std::string code, std::uint32_t size, std::uint32_t length = 0, std::uint32_t word = 0)
{
    HeaderFields f;
    f.chunkCode = std::move(code);
    f.size = size;
    f.chunkLength = length;
    f.chunkWord = word;
    return f;
}

Bytes dataAtWordOnly()
{
    // Tag "data" from bytes 24..27, yet export mends the chunk code at 16.
    HeaderFields f = fields("LIST", 40, 40, sbf::kCodeData);
    return block(f, 0x44);
}

// The cases cover every chunk code, extreme chunk fields, zero and non-zero fill, odd and tiny
// sizes, and junk bytes around blocks. They also cover a file cut inside its last block, a data
// tag found only in the chunk word, and a chunk code of control bytes that the manifest text must
// carry through.
INSTANTIATE_TEST_SUITE_P(
    Archives, RoundTripTest,
    ::testing::Values(
        ArchiveCase{"EveryTag", concat({block(fields("data", 100), 0x10), block(fields("JUNK", 64), 0x20),
                                        block(fields("cue ", 40), 0x30), block(fields("NONE", 33), 0x40)})},
        ArchiveCase{"UnusualChunkFields",
                    concat({block(fields("data", 100, 0xDEADBEEF, 0xDEADBEEF)),
                            block(fields("JUNK", 7, 0xFFFFFFFF, 0xCAFEF00D), 0x50)})},
        ArchiveCase{"ZeroAndNonZeroFill",
                    concat({zeroFilledBlock(fields("data", 100), 0x11), block(fields("data", 100), 0x12)})},
        ArchiveCase{"OddSizes", concat({block(fields("data", 1)), block(fields("JUNK", 2), 0x22),
                                        block(fields("NONE", 3), 0x33), block(fields("data", 33), 0x44),
                                        block(fields("data", 32), 0x55)})},
        ArchiveCase{"JunkBeforeAndBetween",
                    concat({junk(5), block(100), junk(17, 0x77), block(fields("JUNK", 40), 0x60), junk(3)})},
        ArchiveCase{"TruncatedLastBlock",
                    [] {
                        // The second block loses its last 250 bytes, so the file ends inside it.
                        Bytes b = concat({block(100), block(fields("cue ", 300), 0x70)});
                        b.resize(b.size() - 250);
                        return b;
                    }()},
        ArchiveCase{"DataTagFromTheWordOnly", dataAtWordOnly()},
        ArchiveCase{"CodeWithControlBytes", block(fields(std::string("\x00\t\\\n", 4), 50), 0x18)}),
    [](const auto& test) { return std::string(test.param.name); });

// Three samples unpacked into a folder; each test edits it and packs.
class PackEditsTest : public ::testing::Test {
protected:
    // Builds three blocks, the first with chunk length and word both 0xDEADBEEF. It unpacks them
    // so each test starts from Sample 0-2.wav and a fresh manifest.
    void SetUp() override
    {
        blocks_ = {block(fields("JUNK", 100, 0xDEADBEEF, 0xDEADBEEF), 0x10), block(fields("data", 40), 0x20),
                   block(fields("cue ", 70), 0x30)};
        sbf::SbfArchive archive;
        load(archive, concat({blocks_[0], blocks_[1], blocks_[2]}));
        ASSERT_TRUE(sbf::unpackArchive(archive, folder_).ok);
    }

    std::string manifestPath() const { return folder_ + "/sbf-manifest.tsv"; }
    // getline strips each '\n', so the lines come back without their ends; writeManifest adds them
    // again.
    std::vector<std::string> manifestLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(manifestPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void writeManifest(const std::vector<std::string>& lines) const
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        writeFile(manifestPath(), textBytes(text));
    }
    // The block a strict import of the file gives.
    static Bytes importedBlock(const Bytes& wavBytes)
    {
        sbf::SbfArchive archive;
        sbf::MemorySource source(wavBytes);
        // A positive result means the import was accepted, and the block then sits at index 0.
        EXPECT_GT(archive.addSample(0, source), 0);
        return sbf::wholeBlock(*archive.sample(0));
    }

    // Members initialise in declaration order, so dir_ must come before folder_ for folder_ to
    // build its path from it.
    TempDir dir_;
    std::string folder_ = dir_ / "unpacked";
    std::vector<Bytes> blocks_;
};

TEST_F(PackEditsTest, AChangedFileIsImportedAndTheOthersStayExact)
{
    // A 60-byte WAV with a junk chunk replaces sample 0. Its digest no longer matches, so pack
    // imports it while samples 1 and 2 keep their exact blocks.
    const Bytes edited = canonicalWav(pattern(60, 0x90), junk(6, 0x55));
    writeFile(folder_ + "/Sample 0.wav", edited);
    EXPECT_EQ(packed(folder_, dir_), concat({importedBlock(edited), blocks_[1], blocks_[2]}));
}

TEST_F(PackEditsTest, ManifestLinesReorderRemoveAndAdd)
{
    // Indices 2 to 4 are the lines of samples 0, 1 and 2.
    const auto lines = manifestLines(); // version, columns, three samples
    ASSERT_EQ(lines.size(), 5u);
    const Bytes added = canonicalWav(pattern(20, 0xA0));
    writeFile(folder_ + "/new sound.wav", added);

    // Reordered lists sample 2 first, and Shortened keeps only the version line and sample 1, so
    // the column line may be left out. Extended adds a bare file name, which is imported.
    // Duplicated packs one sample twice, and WindowsLineEnds shows that a trailing carriage return
    // is accepted.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        Bytes expected;
    } cases[] = {
        {"Reordered", {lines[0], lines[1], lines[4], lines[2], lines[3]}, concat({blocks_[2], blocks_[0], blocks_[1]})},
        {"Shortened", {lines[0], lines[3]}, blocks_[1]},
        {"Extended", {lines[0], lines[2], "new sound.wav", lines[3], lines[4]},
         concat({blocks_[0], importedBlock(added), blocks_[1], blocks_[2]})},
        {"Duplicated", {lines[0], lines[3], lines[3]}, concat({blocks_[1], blocks_[1]})},
        {"WindowsLineEnds", {lines[0] + "\r", lines[2] + "\r"}, blocks_[0]},
    };
    // The cases share one folder and overwrite only the manifest, and each pack starts from a new
    // archive.
    for (const auto& c : cases) {
        writeManifest(c.lines);
        EXPECT_EQ(packed(folder_, dir_), c.expected) << c.name;
    }
}

TEST_F(PackEditsTest, ALineMovedToAnotherFileDoesNotRestoreForeignFields)
{
    // The first line's digest with the second file: the digest no longer
    // matches, so the file is imported rather than patched with alien fields.
    auto lines = manifestLines();
    // Everything before the first tab is the file name; the rest of sample 0's line, digest
    // included, is kept.
    const auto tab = lines[2].find('\t');
    lines[2] = "Sample 1.wav" + lines[2].substr(tab);
    writeManifest({lines[0], lines[2]});
    EXPECT_EQ(packed(folder_, dir_), importedBlock(readFile(folder_ + "/Sample 1.wav")));
}

// file is relative to the folder, and line is the manifest line blamed, 0 when the manifest cannot
// be read at all.
struct PackFailureCase {
    const char* name;
    std::function<void(const std::string& folder)> damage;
    std::string file; // relative to the folder
    std::size_t line;
    std::string message;
};

void PrintTo(const PackFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reuses the three-sample fixture, so each case damages a freshly unpacked folder.
class PackFailureTest : public PackEditsTest, public ::testing::WithParamInterface<PackFailureCase> {};

void appendLine(const std::string& folder, const std::string& line)
{
    // The unnamed stream appends one line and closes at the end of the statement, before pack
    // reads the file.
    std::ofstream(folder + "/sbf-manifest.tsv", std::ios::app) << line << '\n';
}

TEST_P(PackFailureTest, NamesTheFileAndBuildsNothing)
{
    const PackFailureCase& c = GetParam();
    c.damage(folder_);
    sbf::SbfArchive archive;
    // The archive holds a sample before the failed pack.
    load(archive, blocks_[0]);
    const auto result = sbf::packFolder(folder_, archive);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.file, folder_ + "/" + c.file);
    EXPECT_EQ(result.line, c.line);
    // A failed pack leaves the archive empty: not partly filled, and not as it was before.
    EXPECT_EQ(archive.getSampleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PackFailureTest,
    ::testing::Values(
        PackFailureCase{"MissingFile", [](const std::string& f) { fs::remove(f + "/Sample 1.wav"); }, "Sample 1.wav",
                        4, "Error Importing Sample"},
        PackFailureCase{"RefusedFile",
                        [](const std::string& f) {
                            WavFields stereo;
                            stereo.channels = 2;
                            writeFile(f + "/Sample 2.wav", wav(stereo, {{"data", pattern(64, 1)}}));
                        },
                        "Sample 2.wav", 5, "Unsupported sample format. Ensure 16bit Mono RIFF."},
        PackFailureCase{"TooShortFile", [](const std::string& f) { writeFile(f + "/Sample 0.wav", Bytes(10, 0)); },
                        "Sample 0.wav", 3, "Error Importing Sample"},
        PackFailureCase{"FieldCount", [](const std::string& f) { appendLine(f, "Sample 0.wav\t1\t2"); },
                        "sbf-manifest.tsv", 6, "damaged manifest"},
        PackFailureCase{"BadDigest",
                        [](const std::string& f) {
                            appendLine(f, "Sample 0.wav\t22050\tdata\t4\t0x00000000\t-\t-\tnothex");
                        },
                        "sbf-manifest.tsv", 6, "damaged manifest"},
        PackFailureCase{"PathOutsideTheFolder", [](const std::string& f) { appendLine(f, "../secret.wav"); },
                        "sbf-manifest.tsv", 6, "damaged manifest"},
        PackFailureCase{"NoVersionLine",
                        [](const std::string& f) { writeFile(f + "/sbf-manifest.tsv", textBytes("Sample 0.wav\n")); },
                        "sbf-manifest.tsv", 1, "damaged manifest"},
        PackFailureCase{"LaterVersion",
                        [](const std::string& f) { writeFile(f + "/sbf-manifest.tsv", textBytes("sbf-folder 2\n")); },
                        "sbf-manifest.tsv", 1, "damaged manifest"},
        PackFailureCase{"NoManifest", [](const std::string& f) { fs::remove(f + "/sbf-manifest.tsv"); },
                        "sbf-manifest.tsv", 0, "cannot read manifest"}),
    [](const auto& test) { return std::string(test.param.name); });

// More files than pack reads ahead, packed straight into a file: what is met
// far into the folder comes while the blocks before it are being written.
class LongFolderTest : public ::testing::Test {
protected:
    // Three hundred samples in the folder.
    static constexpr std::uint32_t kCount = 300;

    void SetUp() override
    {
        for (std::uint32_t i = 0; i < kCount; ++i)
            blocks_.push_back(block(fields(i % 3 == 0 ? "JUNK" : "data", 40 + i % 50), static_cast<std::uint8_t>(i)));
        sbf::SbfArchive archive;
        load(archive, concat(blocks_));
        ASSERT_TRUE(sbf::unpackArchive(archive, folder_).ok);
        // The target starts with known text, so a failed or cancelled pack can be seen to leave it
        // as it was.
        writeFile(target_, textBytes("an archive kept from before"));
    }

    std::string file(std::uint32_t index) const { return folder_ + "/Sample " + std::to_string(index) + ".wav"; }

    TempDir dir_;
    std::string folder_ = dir_ / "unpacked";
    std::string target_ = dir_ / "packed.sbf";
    std::vector<Bytes> blocks_;
};

TEST_F(LongFolderTest, ALateEditedFileIsImportedAndEveryOtherBlockIsExact)
{
    const Bytes edited = canonicalWav(pattern(90, 0x90));
    // Index 280 lies far into the folder, and only its block is replaced by the imported one.
    writeFile(file(280), edited);
    const auto result = sbf::packFolderToFile(folder_, target_);
    ASSERT_TRUE(result.ok) << sbf::describe(result);
    // done counts the samples written: all 300.
    EXPECT_EQ(result.done, kCount);
    sbf::SbfArchive imported;
    sbf::MemorySource source(edited);
    ASSERT_GT(imported.addSample(0, source), 0);
    std::vector<Bytes> expected = blocks_;
    expected[280] = sbf::wholeBlock(*imported.sample(0));
    EXPECT_EQ(readFile(target_), concat(expected));
}

TEST_F(LongFolderTest, ALateFailureNamesTheFirstInOrderAndLeavesTheTarget)
{
    // The cases run in turn on one folder. The second keeps file 290 missing, removes 295 and
    // makes 270 stereo, so the error must name 270, the earliest failure in manifest order.
    const struct {
        const char* name;
        std::function<void()> damage;
        std::uint32_t failed;
        std::string message;
    } cases[] = {
        {"Missing", [&] { fs::remove(file(290)); }, 290, "Error Importing Sample"},
        {"RefusedBeforeMissing",
         [&] {
             fs::remove(file(295));
             WavFields stereo;
             stereo.channels = 2;
             writeFile(file(270), wav(stereo, {{"data", pattern(64, 1)}}));
         },
         270, "Unsupported sample format. Ensure 16bit Mono RIFF."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const auto result = sbf::packFolderToFile(folder_, target_);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.file, file(c.failed));
        EXPECT_EQ(result.line, c.failed + 3); // after the version and column lines
        EXPECT_EQ(readFile(target_), textBytes("an archive kept from before"));
    }
}

TEST_F(LongFolderTest, CancellingMidWayLeavesTheTarget)
{
    // The callback returns false once done reaches 200, so pack stops with done at 200.
    const auto result = sbf::packFolderToFile(folder_, target_, [](std::uint32_t done, std::uint32_t) { return done < 200; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.done, 200u);
    EXPECT_EQ(readFile(target_), textBytes("an archive kept from before"));
    // A name starting with a dot would be a temporary file left behind in the test folder.
    for (const auto& name : listFolder(dir_.path().string()))
        EXPECT_FALSE(name.starts_with('.')) << "temporary file left: " << name;
}

TEST(Manifest, FormatsAndParsesEveryField)
{
    // full sets every field, with the chunk length at its maximum, a 31-byte fill and a 32-byte
    // digest.
    sbf::ManifestEntry full;
    full.fileName = "Sample 0.wav";
    full.original = sbf::BlockRemainder{};
    full.original->sampleRate = 44100;
    full.original->chunkCode = sbf::kCodeCue;
    full.original->chunkLength = 0xFFFFFFFF;
    full.original->chunkWord = 0xDEADBEEF;
    full.original->dataHead = std::array<std::uint8_t, 4>{1, 2, 0xFE, 0xFF};
    full.original->fill = Bytes(31, 0xAB);
    full.original->wavDigest.fill(0x5C);
    full.original->loudness = std::optional<double>{-23.456};
    // bare has no original, so its line carries only the file name and parses back without one.
    sbf::ManifestEntry bare;
    bare.fileName = "my new sound.wav";
    // Silent: measured, nothing to measure; older manifests have no column.
    sbf::ManifestEntry silent = full;
    // loudness is an optional of an optional: an empty inner value means measured and silent, and
    // an empty outer one means no loudness column.
    silent.original->loudness = std::optional<double>{};
    sbf::ManifestEntry unmeasured = full;
    unmeasured.original->loudness.reset();
    const std::vector<sbf::ManifestEntry> entries = {full, bare, silent, unmeasured};

    const std::string text = sbf::formatManifest(entries);
    EXPECT_EQ(text.substr(0, text.find('\n')), "sbf-folder 1");
    // The code "cue " is written with its space escaped as \x20, the length in decimal, the word
    // as lower-case hex after 0x, and the four head bytes as hex.
    EXPECT_NE(text.find("Sample 0.wav\t44100\tcue\\x20\t4294967295\t0xdeadbeef\t0102feff\t"), std::string::npos) << text;
    const auto parsed = sbf::parseManifest(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(parsed.entries.size(), 4u);
    const auto& back = *parsed.entries[0].original;
    EXPECT_EQ(back.sampleRate, 44100u);
    EXPECT_EQ(back.chunkCode, sbf::kCodeCue);
    EXPECT_EQ(back.chunkLength, 0xFFFFFFFFu);
    EXPECT_EQ(back.chunkWord, 0xDEADBEEFu);
    EXPECT_EQ(back.dataHead, full.original->dataHead);
    EXPECT_EQ(back.fill, full.original->fill);
    EXPECT_EQ(back.wavDigest, full.original->wavDigest);
    EXPECT_EQ(parsed.entries[1].fileName, "my new sound.wav");
    EXPECT_FALSE(parsed.entries[1].original);
    EXPECT_EQ(parsed.entries[1].line, 4u);

    // Kept to hundredths, so that writing it again changes nothing.
    EXPECT_NE(text.find("\t-23.46\n"), std::string::npos) << text;
    // -23.456 is written as -23.46 and reads back as that value.
    EXPECT_EQ(back.loudness, std::optional<std::optional<double>>(-23.46));
    ASSERT_TRUE(parsed.entries[2].original->loudness.has_value());
    EXPECT_FALSE(parsed.entries[2].original->loudness->has_value());
    EXPECT_FALSE(parsed.entries[3].original->loudness.has_value());
    EXPECT_EQ(sbf::formatManifest(parsed.entries), text);
}

// The editor runs under the user's locale; a manifest it writes must still
// read back in any other program, and in itself.
class ManifestUnderLocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Setting a locale that is not installed fails, which stops the test instead of letting it
        // pass under the C locale.
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << GetParam() << " is not generated here: scripts/install-deps.sh makes it";
    }
    // Back to C, so later tests in the process are not affected.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(ManifestUnderLocaleTest, LoudnessIsWrittenWithAPointAndReadsBack)
{
    sbf::ManifestEntry entry;
    entry.fileName = "Sample 0.wav";
    entry.original = sbf::BlockRemainder{};
    entry.original->sampleRate = 22050;
    entry.original->loudness = std::optional<double>{-9.666};

    const std::string text = sbf::formatManifest(std::span(&entry, 1));
    // These locales use a comma as the decimal separator, yet the manifest must hold a point, with
    // -9.666 rounded to -9.67.
    EXPECT_NE(text.find("\t-9.67\n"), std::string::npos) << text;
    const auto parsed = sbf::parseManifest(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.entries[0].original->loudness, std::optional<std::optional<double>>(-9.67));
    EXPECT_EQ(sbf::formatManifest(parsed.entries), text);
}

// Test names use the first five characters, de_DE and fr_FR.
INSTANTIATE_TEST_SUITE_P(UserLocales, ManifestUnderLocaleTest, ::testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& named) { return std::string(named.param).substr(0, 5); });

TEST(Manifest, RefusesDamagedLinesWithTheirNumber)
{
    // A valid line of eight tab-separated fields: name, rate, code, length, word, head and fill
    // given as -, and a 64-digit digest. An optional ninth field holds the loudness.
    const std::string good = "Sample 0.wav\t22050\tdata\t4\t0x00000000\t-\t-\t" + std::string(64, '0');
    const struct {
        const char* name;
        std::string text;
        std::size_t line;
    } cases[] = {
        {"Empty", "", 1},
        {"NoVersion", good + "\n", 1},
        {"WrongVersion", "sbf-folder 9\n", 1},
        {"RateNotANumber", "sbf-folder 1\n" + std::string("a\tx\tdata\t4\t0x00000000\t-\t-\t") + std::string(64, '0'), 2},
        {"RateTooLarge", "sbf-folder 1\n# c\n\na\t4294967296\tdata\t4\t0x00000000\t-\t-\t" + std::string(64, '0'), 4},
        {"CodeTooLong", "sbf-folder 1\na\t1\tdatas\t4\t0x00000000\t-\t-\t" + std::string(64, '0'), 2},
        {"CodeBadEscape", "sbf-folder 1\na\t1\tdat\\x\t4\t0x00000000\t-\t-\t" + std::string(64, '0'), 2},
        {"WordNotHex", "sbf-folder 1\na\t1\tdata\t4\t0x0000000g\t-\t-\t" + std::string(64, '0'), 2},
        {"HeadShort", "sbf-folder 1\na\t1\tdata\t4\t0x00000000\t010203\t-\t" + std::string(64, '0'), 2},
        {"FillTooLong", "sbf-folder 1\na\t1\tdata\t4\t0x00000000\t-\t" + std::string(64, '1') + "\t" + std::string(64, '0'), 2},
        {"FillOdd", "sbf-folder 1\na\t1\tdata\t4\t0x00000000\t-\t123\t" + std::string(64, '0'), 2},
        {"DigestShort", "sbf-folder 1\na\t1\tdata\t4\t0x00000000\t-\t-\t" + std::string(63, '0'), 2},
        {"EmptyName", "sbf-folder 1\n" + good + "\n\t", 3},
        {"Slash", "sbf-folder 1\nsub/a.wav", 2},
        {"DotDot", "sbf-folder 1\n..", 2},
        {"LoudnessNotALevel", "sbf-folder 1\n" + good + "\tmore", 2},
        {"LoudnessWithExponent", "sbf-folder 1\n" + good + "\t-2e1", 2},
        {"LoudnessOutOfRange", "sbf-folder 1\n" + good + "\t-1000.00", 2},
        {"LoudnessEmpty", "sbf-folder 1\n" + good + "\t", 2},
        // EBU R128's range: a match to -200 would turn a take into dither.
        {"LoudnessBelowTheGate", "sbf-folder 1\n# c\n" + good + "\t-200.00", 3},
        {"LoudnessJustBelowTheGate", "sbf-folder 1\n" + good + "\t-70.01", 2},
        {"LoudnessAboveFullScale", "sbf-folder 1\n" + good + "\t0.01", 2},
        {"UnfinishedUnpack", sbf::formatUnfinishedManifest() + good + "\n", 2},
        {"NameLongerThanAFileSystemTakes", "sbf-folder 1\n" + std::string(256, 'a'), 2},
        {"TenFields", "sbf-folder 1\n" + good + "\t-23.00\tmore", 2},
    };
    for (const auto& c : cases) {
        const auto parsed = sbf::parseManifest(c.text);
        EXPECT_FALSE(parsed.ok()) << c.name;
        EXPECT_EQ(parsed.errorLine, c.line) << c.name << ": " << parsed.error;
        EXPECT_FALSE(parsed.error.empty()) << c.name;
        // A refused manifest yields no entries at all, not even the lines before the bad one.
        EXPECT_TRUE(parsed.entries.empty()) << c.name;
    }
    EXPECT_TRUE(sbf::parseManifest("sbf-folder 1\n" + good).ok());
    EXPECT_TRUE(sbf::parseManifest("sbf-folder 1\n" + good + "\t-7.5").ok());
    // The loudness ends -70.00 and 0.00, and the value -0.00, are accepted.
    for (const char* edge : {"\t-70.00", "\t0.00", "\t-0.00"})
        EXPECT_TRUE(sbf::parseManifest("sbf-folder 1\n" + good + edge).ok()) << edge;
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(sbf::parseManifest("sbf-folder 1\n" + std::string(255, 'a')).ok());
}

// A bad field is quoted, never echoed whole: a huge line gives a short message.
TEST(Manifest, QuotesOnlyAShortPieceOfABadField)
{
    // Each text is over a million characters: a version number, a name, and a name followed by
    // tabs.
    for (const std::string& text : {"sbf-folder " + std::string(1 << 20, '9'), "sbf-folder 1\n" + std::string(1 << 20, 'n'),
                                    "sbf-folder 1\na" + std::string(1 << 20, '\t')}) {
        const auto parsed = sbf::parseManifest(text);
        EXPECT_FALSE(parsed.ok());
        // The message stays under 120 characters however long the line is.
        EXPECT_LT(parsed.error.size(), 120u) << parsed.error.substr(0, 200);
    }
}

TEST(Manifest, OnlyAVersionLineStartsOne)
{
    // A version line counts whether it stands alone or is followed by further text, after \n or
    // \r\n.
    for (const char* head : {"sbf-folder 1", "sbf-folder 1\n", "sbf-folder 1\r\n# file", "sbf-folder 1\nSample"})
        EXPECT_TRUE(sbf::startsAsManifest(head)) << head;
    // A missing or longer number, a trailing space, or unrelated text does not count.
    for (const char* head : {"", "sbf-folder", "sbf-folder 12", "sbf-folder 1 ", "root:x:0:0:root:/root:/bin/bash",
                             "\0\0\0\0"})
        EXPECT_FALSE(sbf::startsAsManifest(head)) << head;
    // The unfinished manifest's text also starts as one.
    EXPECT_TRUE(sbf::startsAsManifest(sbf::formatUnfinishedManifest()));
}

TEST(Unpack, RefusesAFolderThatIsNotOurs)
{
    TempDir dir;
    writeFile(dir / "notes.txt", textBytes("mine"));
    sbf::SbfArchive archive;
    load(archive, block(100));
    // The folder already holds a file and no manifest, so unpack refuses it, names the folder and
    // leaves notes.txt alone.
    const auto result = sbf::unpackArchive(archive, dir.path().string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.file, dir.path().string());
    EXPECT_EQ(listFolder(dir.path().string()), std::vector<std::string>{"notes.txt"});

    // A folder written by unpack may be unpacked into again.
    const std::string ours = dir / "ours";
    // A folder that unpack created, with its manifest, can be unpacked into again. Packing it
    // afterwards gives only the two blocks of the second unpack.
    ASSERT_TRUE(sbf::unpackArchive(archive, ours).ok);
    load(archive, concat({block(40), block(41)}));
    ASSERT_TRUE(sbf::unpackArchive(archive, ours).ok);
    EXPECT_EQ(packed(ours, dir), concat({block(40), block(41)}));
}

TEST(Unpack, ReadOnlyFolderWritesNothing)
{
    TempDir dir;
    const std::string folder = dir / "locked";
    fs::create_directory(folder);
    // The parent folder stays writable and only the target folder is read-only, so only writing
    // inside it fails.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(folder, fs::perms(0555));
    sbf::SbfArchive archive;
    load(archive, concat({block(100), block(40)}));

    // Root ignores permission bits, so the unpack runs as an ordinary user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid must come before setuid, since after setuid the process may no longer change its
        // group; exit code 2 marks that dropping root failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const auto result = sbf::unpackArchive(archive, folder);
        ::_exit(!result.ok && result.file == folder + "/sbf-manifest.tsv" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Write permission comes back so the temporary folder can be removed.
    fs::permissions(folder, fs::perms::owner_all);
    // The unpack wrote nothing, not even a partial file.
    EXPECT_TRUE(listFolder(folder).empty());
}

TEST(Unpack, CancellingLeavesOnlyWholeFiles)
{
    TempDir dir;
    sbf::SbfArchive archive;
    Bytes bytes;
    for (int i = 0; i < 200; ++i)
        append(bytes, block(static_cast<std::uint32_t>(500 + i), static_cast<std::uint8_t>(i)));
    load(archive, bytes);
    const std::string folder = dir / "out";
    int calls = 0;
    // The callback answers true on its first call and false on its second, so the unpack is
    // cancelled early.
    const auto result = sbf::unpackArchive(archive, folder, [&calls](std::uint32_t, std::uint32_t) { return ++calls < 2; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        const std::string path = folder + "/Sample " + std::to_string(i) + ".wav";
        // Any file present must be a whole export image; absent files are allowed.
        if (fileExists(path)) {
            const Bytes blockBytes = sbf::wholeBlock(*archive.sample(i));
            EXPECT_EQ(readFile(path), exportImage(blockBytes)) << path;
        }
    }
    // Cancelled before any file went in place, the folder it made goes again.
    if (std::filesystem::exists(folder)) {
        for (const auto& name : listFolder(folder))
            EXPECT_FALSE(name.starts_with('.')) << "temporary file left: " << name;
    }
}

struct DiffCase {
    const char* name;
    Bytes a;
    Bytes b;
    std::vector<std::string> lines;
};

void PrintTo(const DiffCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTest, OneLinePerDifference)
{
    sbf::SbfArchive a;
    sbf::SbfArchive b;
    load(a, GetParam().a);
    load(b, GetParam().b);
    std::vector<std::string> lines;
    // Each difference becomes one text line, kept in the order diffArchives returns them.
    for (const auto& difference : sbf::diffArchives(a, b))
        lines.push_back(sbf::differenceText(difference));
    EXPECT_EQ(lines, GetParam().lines);
}

Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    // at() throws on an index past the end rather than writing outside the block.
    bytes.at(at) = value;
    return bytes;
}

// Three distinct blocks: data blocks of sizes 100 and 40, and a JUNK block of 70.
const Bytes kA = block(100, 0x10);
const Bytes kB = block(40, 0x20);
const Bytes kC = block(fields("JUNK", 70), 0x30);
// A block whose audio ends in zeros, written out, and the same cut off by
// the end of its file: a load implies the zeros it lacks.
Bytes zeroTail()
{
    Bytes bytes = block(200, 0x40);
    // The audio from offset 82 (32 header bytes + 50) to the end, fill included, is zeroed.
    std::fill(bytes.begin() + 32 + 50, bytes.end(), std::uint8_t{0});
    return bytes;
}
Bytes cutTail()
{
    Bytes bytes = zeroTail();
    // Cut after the first 50 audio bytes, so the load has to supply the zeros.
    bytes.resize(32 + 50);
    return bytes;
}

// In kA (size 100), offset 4 changes the format, 24 the header, and 150 the fill past the audio
// ending at 132. In the 200-byte tail blocks, offset 200 is audio and 232 is the first fill byte.
// Junk between blocks never shows, and a swap lists a move at both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffTest,
    ::testing::Values(
        DiffCase{"Equal", concat({kA, kB}), concat({kA, kB}), {}},
        DiffCase{"JunkDoesNotCount", concat({kA, kB}), concat({junk(9), kA, junk(4, 0x33), kB, junk(20)}), {}},
        DiffCase{"AudioChanged", concat({kA, kB}), concat({kA, withByte(kB, 40, 0x00)}), {"changed 1: audio"}},
        DiffCase{"FormatAndHeaderChanged", concat({kA}), concat({withByte(withByte(kA, 4, 0x99), 24, 0x01)}),
                 {"changed 0: format, header"}},
        DiffCase{"SizeChanged", concat({kA}), concat({block(101, 0x10)}), {"changed 0: size, audio, header, fill"}},
        DiffCase{"FillChanged", concat({kA}), concat({withByte(kA, 150, 0x00)}), {"changed 0: fill"}},
        DiffCase{"Swapped", concat({kA, kB, kC}), concat({kA, kC, kB}), {"moved 1 to 2", "moved 2 to 1"}},
        DiffCase{"Added", concat({kA, kB}), concat({kA, kB, kC}), {"only in B: 2"}},
        DiffCase{"Removed", concat({kA, kB, kC}), concat({kA, kC}), {"only in A: 1", "moved 2 to 1"}},
        DiffCase{"CopyAdded", concat({kA, kB}), concat({kB, kA, kA}), {"moved 0 to 1", "moved 1 to 0", "only in B: 2"}},
        DiffCase{"ImpliedZerosEqualWrittenOnes", concat({kA, zeroTail()}), concat({kA, cutTail()}), {}},
        DiffCase{"ImpliedZerosMove", concat({zeroTail(), kA}), concat({kA, cutTail()}), {"moved 0 to 1", "moved 1 to 0"}},
        DiffCase{"ByteInTheImpliedTail", withByte(zeroTail(), 200, 0x01), cutTail(), {"changed 0: audio"}},
        DiffCase{"ByteInTheImpliedFill", withByte(zeroTail(), 232, 0x01), cutTail(), {"changed 0: fill"}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
