// The fingerprints kept with the workspace index as the folder changes; the
// posting table built again when stale or damaged; stored peaks that do not
// decode.
#include "byte_builders.h"
#include "clip_audio.h"
#include "fingerprint_pass.h"
#include "fingerprinted_index.h"
#include "folder_prints.h"
#include "synthetic_sounds.h"
#include "workspace_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The rate every sound in these tests is made and archived at.
constexpr int kRate = 22050;

using namespace sbftest;
namespace fp = sbf::fingerprint;
namespace ws = sbf::workspace;

// Starts with an empty folder. Each test writes archives into dir before calling update(). The
// index file sits in the same scratch folder.
class IndexedFolder {
public:
    IndexedFolder() : indexFile(dir / "index.sqlite") {}

    // Records the folder before updating, because find() passes it to findInFolder. Returns the
    // index's report of the update.
    ws::UpdateReport update()
    {
        const auto index = fp::openFingerprintedIndex(dir.path().string(), {indexFile});
        folder = index->folder();
        return index->update();
    }

    // rebuilt is empty when the table was used as it is; otherwise it gives the reason it was
    // built again. A missing table fails the test.
    fp::PostingsOpened open()
    {
        std::string error;
        fp::PostingsOpened opened = fp::openPostings(indexFile, error);
        EXPECT_TRUE(opened.table) << error;
        return opened;
    }

    // Asks for up to three matches. A failed conversion or open returns no matches.
    std::vector<fp::FoundSample> find(std::span<const float> clip)
    {
        std::string error;
        const auto sound = fp::toPrintRate(clip, kRate, error);
        const fp::PostingsOpened opened = open();
        if (!sound || !opened.table)
            return {};
        return fp::findInFolder(*opened.table, folder, *sound, 3);
    }

    TempDir dir;
    std::string indexFile;
    std::string folder;
};

TEST(IndexedPrints, FollowTheArchivesAsTheyChange)
{
    IndexedFolder f;
    const auto one = synthSound(1, 1.5, kRate);
    const auto two = synthSound(2, 1.5, kRate);
    const auto three = synthSound(3, 1.5, kRate);
    writeFile(f.dir / "a.sbf", archiveOf({one, two}, kRate));
    writeFile(f.dir / "b.sbf", archiveOf({three}, kRate));
    f.update();
    // The first open after the first update finds no table, so it builds one and reports
    // "missing". The next open reuses that table.
    EXPECT_EQ(f.open().rebuilt, "missing");
    EXPECT_EQ(f.open().rebuilt, ""); // current: used as it is
    f.update();                     // nothing changed
    EXPECT_EQ(f.open().rebuilt, "");

    // two moves to b.sbf, after three; a.sbf keeps only one.
    std::filesystem::remove(f.dir / "a.sbf");
    // b.sbf is rewritten as three then two, so two is now block 1 of b.sbf. This is checked after
    // the update.
    writeFile(f.dir / "a.sbf", archiveOf({one}, kRate));
    writeFile(f.dir / "b.sbf", archiveOf({three, two}, kRate));
    f.update();
    // The index changed after the table was written, so the next open rebuilds the table.
    EXPECT_EQ(f.open().rebuilt, "older than the index");
    auto found = f.find(slice(two, kRate, 0.2, 1.0));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].archive, "b.sbf");
    EXPECT_EQ(found[0].index, 1u);

    // Removing b.sbf takes its sounds out; a.sbf's stay.
    std::filesystem::remove(f.dir / "b.sbf");
    // The index drops b.sbf's blocks, so the rebuilt table must hold only a.sbf's sound.
    f.update();
    EXPECT_TRUE(f.find(slice(two, kRate, 0.2, 1.0)).empty());
    EXPECT_TRUE(f.find(slice(three, kRate, 0.2, 1.0)).empty());
    found = f.find(slice(one, kRate, 0.2, 1.0));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].archive, "a.sbf");
    EXPECT_EQ(found[0].index, 0u);
}

TEST(IndexedPrints, AnIndexWithoutThemIsSaidSo)
{
    IndexedFolder f;
    writeFile(f.dir / "a.sbf", archiveOf({synthSound(4, 1.0, kRate)}, kRate));
    // A plain WorkspaceIndex with no fingerprint pass added stores no prints, so openPostings must
    // refuse it with this message.
    ws::WorkspaceIndex(f.dir.path().string(), {f.indexFile}).update();
    std::string error;
    EXPECT_EQ(fp::openPostings(f.indexFile, error).table, nullptr);
    EXPECT_EQ(error, "the index holds no fingerprints");
    EXPECT_EQ(fp::openPostings(f.dir / "missing.sqlite", error).table, nullptr);
    EXPECT_FALSE(error.empty());
    // Opening postings for an index that does not exist must not create the file.
    EXPECT_FALSE(fileExists(f.dir / "missing.sqlite"));
}

// Every way a table can be damaged is refused on open and built again from
// the index.
TEST(DamagedTable, IsRefusedAndRebuilt)
{
    IndexedFolder f;
    const auto sound = synthSound(9, 2.0, kRate);
    writeFile(f.dir / "a.sbf", archiveOf({sound}, kRate));
    f.update();
    // Opening once makes the table exist at postingTablePath, so it can be read and damaged.
    f.open();
    const std::string table = fp::postingTablePath(f.indexFile);
    // Each damage starts from this good copy, not from the previous damage's rebuild.
    const Bytes good = readFile(table);

    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const std::vector<Damage> damages = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"cut in the header", [](Bytes& b) { b.resize(40); }},
        {"cut in the postings", [](Bytes& b) { b.resize(b.size() - 4); }},
        {"other magic", [](Bytes& b) { b[0] = 'X'; }},
        {"other version", [](Bytes& b) { b[8] = 99; }},
        {"huge posting count", [](Bytes& b) { b[39] = 0x7f; }},
        {"huge archive count", [](Bytes& b) { b[19] = 0x7f; }},
        {"bucket out of order", [](Bytes& b) {
             // The buckets follow the header, one archive, one sample, its
             // segment and the path "a.sbf" padded to 8 bytes.
             const std::size_t buckets = 64 + 8 + 16 + 8 + 8;
             // 64 + 8 + 16 + 8 + 8 = 104. Byte 3 of the 1000th four-byte bucket entry sits at 104
             // + 4000 + 3 = 4107.
             b[buckets + 4 * 1000 + 3] = 0xff;
         }},
    };
    // PostingTable::open alone must refuse each copy with a message. openPostings must then report
    // a rebuild and still find the sound in a.sbf.
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes bad = good;
        d.apply(bad);
        writeFile(table, bad);
        std::string error;
        EXPECT_EQ(fp::PostingTable::open(table, error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(f.open().rebuilt.empty());
        const auto found = f.find(slice(sound, kRate, 0.5, 1.0));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].archive, "a.sbf");
    }
}

// A posting naming a segment that does not exist is damage the open does
// not scan for; a query must step over it.
TEST(DamagedTable, PostingsPastTheSegmentsAreSkipped)
{
    IndexedFolder f;
    const auto sound = synthSound(9, 2.0, kRate);
    writeFile(f.dir / "a.sbf", archiveOf({sound}, kRate));
    f.update();
    const std::string table = fp::postingTablePath(f.indexFile);
    f.open();
    Bytes bytes = readFile(table);
    // Sets byte 3 of each four-byte word in the last 400 bytes, 100 words, to 0xff. Per the test
    // name this points postings past the segments while the header still passes open.
    for (std::size_t at = bytes.size() - 400; at < bytes.size(); at += 4)
        bytes[at + 3] = 0xff;
    writeFile(table, bytes);
    std::string error;
    const auto opened = fp::PostingTable::open(table, error);
    ASSERT_TRUE(opened) << error;
    std::string ignored;
    const auto clip = fp::toPrintRate(slice(sound, kRate, 0.5, 1.0), kRate, ignored);
    // Only checks that the query finishes without a fatal failure; its matches are not checked.
    EXPECT_NO_FATAL_FAILURE(fp::findInFolder(*opened, f.folder, *clip, 3));
}

TEST(StoredPeaks, RoundTripAndRefuseDamage)
{
    // Peaks include two at frame 0 with different bins and a frame above 65535, so a step needs
    // more than two bytes.
    const std::vector<fp::Peak> peaks = {{0, 5}, {0, 255}, {200, 1}, {70000, 77}};
    const auto bytes = fp::encodePeaks(peaks);
    std::vector<fp::Peak> back;
    ASSERT_TRUE(fp::decodePeaks(bytes, back));
    ASSERT_EQ(back.size(), peaks.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].frame, peaks[i].frame);
        EXPECT_EQ(back[i].bin, peaks[i].bin);
    }
    // Dropping the last byte leaves the final peak incomplete.
    EXPECT_FALSE(fp::decodePeaks(std::span(bytes).first(bytes.size() - 1), back)); // cut short
    EXPECT_FALSE(fp::decodePeaks(Bytes{0x00, 9, 0x00, 9}, back));                   // the same peak twice
    EXPECT_FALSE(fp::decodePeaks(Bytes{0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 7}, back)); // step past 32 bits
    // back still holds the first decode's peaks, so this also shows that decoding empty input
    // clears the output.
    EXPECT_TRUE(fp::decodePeaks({}, back));
    EXPECT_TRUE(back.empty());
}

} // namespace
