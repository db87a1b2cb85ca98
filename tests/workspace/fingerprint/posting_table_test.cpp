// The table kept up to date as the folder changes, and refused when damaged.
#include "byte_builders.h"
#include "clip_audio.h"
#include "folder_prints.h"
#include "synthetic_sounds.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int kRate = 22050;

using namespace sbftest;
namespace fp = sbf::fingerprint;

std::vector<fp::FoundSample> findIn(const std::string& folder, const std::string& table, std::span<const float> clip)
{
    std::string error;
    const auto opened = fp::PostingTable::open(table, error);
    EXPECT_TRUE(opened) << error;
    const auto sound = fp::toPrintRate(clip, kRate, error);
    if (!opened || !sound)
        return {};
    return fp::findInFolder(*opened, folder, *sound, 3);
}

fp::FolderChanges update(const std::string& folder, const std::string& table)
{
    fp::FolderChanges changes;
    std::string error;
    EXPECT_TRUE(fp::updateFolderPrints(folder, table, changes, error)) << error;
    return changes;
}

TEST(FolderUpdate, FollowsArchivesAddedChangedAndRemoved)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string table = dir / "prints";
    const auto one = synthSound(1, 1.5, kRate);
    const auto two = synthSound(2, 1.5, kRate);
    const auto three = synthSound(3, 1.5, kRate);
    writeFile(dir / "a.sbf", archiveOf({one, two}, kRate));
    writeFile(dir / "b.sbf", archiveOf({three}, kRate));
    writeFile(dir / "notes.txt", {'h', 'i'});

    fp::FolderChanges first = update(folder, table);
    EXPECT_EQ(first.added, (std::vector<std::string>{"a.sbf", "b.sbf"}));
    const auto stampBefore = std::filesystem::last_write_time(table);
    EXPECT_FALSE(update(folder, table).any()); // nothing changed: nothing written
    EXPECT_EQ(std::filesystem::last_write_time(table), stampBefore);

    // two moves to b.sbf, after three; a.sbf keeps only one.
    std::filesystem::remove(dir / "a.sbf");
    writeFile(dir / "a.sbf", archiveOf({one}, kRate));
    writeFile(dir / "b.sbf", archiveOf({three, two}, kRate));
    const fp::FolderChanges second = update(folder, table);
    EXPECT_EQ(second.changed, (std::vector<std::string>{"a.sbf", "b.sbf"}));

    auto found = findIn(folder, table, slice(two, kRate, 0.2, 1.0));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].archive, "b.sbf");
    EXPECT_EQ(found[0].index, 1u);

    // Removing b.sbf takes its sounds out; a.sbf's stay, carried over as they were.
    std::filesystem::remove(dir / "b.sbf");
    EXPECT_EQ(update(folder, table).removed, (std::vector<std::string>{"b.sbf"}));
    EXPECT_TRUE(findIn(folder, table, slice(two, kRate, 0.2, 1.0)).empty());
    EXPECT_TRUE(findIn(folder, table, slice(three, kRate, 0.2, 1.0)).empty());
    found = findIn(folder, table, slice(one, kRate, 0.2, 1.0));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].archive, "a.sbf");
    EXPECT_EQ(found[0].index, 0u);
}

TEST(FolderUpdate, ReportsArchivesThatDoNotLoad)
{
    TempDir dir;
    writeFile(dir / "good.sbf", archiveOf({synthSound(4, 1.0, kRate)}, kRate));
    writeFile(dir / "bad.sbf", junk(100));
    const fp::FolderChanges changes = update(dir.path().string(), dir / "prints");
    EXPECT_EQ(changes.added, (std::vector<std::string>{"good.sbf"}));
    ASSERT_EQ(changes.refused.size(), 1u);
    EXPECT_EQ(changes.refused[0].first, "bad.sbf");
    EXPECT_FALSE(changes.refused[0].second.empty());
}

// Every way a table can be damaged is refused on open, and an update
// rebuilds it rather than trusting it.
TEST(DamagedTable, IsRefusedAndRebuilt)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    const auto sound = synthSound(9, 2.0, kRate);
    writeFile(dir / "a.sbf", archiveOf({sound}, kRate));
    const std::string table = dir / "prints";
    update(folder, table);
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
        {"newer version", [](Bytes& b) { b[8] = 99; }},
        {"huge posting count", [](Bytes& b) { b[39] = 0x7f; }},
        {"huge archive count", [](Bytes& b) { b[19] = 0x7f; }},
        {"bucket out of order", [](Bytes& b) {
             // The bucket table follows the header, one archive, one sample,
             // its segment and the path "a.sbf" padded to 8 bytes.
             const std::size_t buckets = 64 + 48 + 16 + 8 + 8;
             b[buckets + 4 * 1000 + 3] = 0xff;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes bad = good;
        d.apply(bad);
        writeFile(table, bad);
        std::string error;
        EXPECT_EQ(fp::PostingTable::open(table, error), nullptr);
        EXPECT_FALSE(error.empty());
        const fp::FolderChanges changes = update(folder, table);
        EXPECT_FALSE(changes.rebuilt.empty());
        EXPECT_EQ(changes.added, (std::vector<std::string>{"a.sbf"}));
        const auto found = findIn(folder, table, slice(sound, kRate, 0.5, 1.0));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].archive, "a.sbf");
    }
}

// A posting naming a segment that does not exist is damage the open does
// not scan for; a query must step over it.
TEST(DamagedTable, PostingsPastTheSegmentsAreSkipped)
{
    TempDir dir;
    const auto sound = synthSound(9, 2.0, kRate);
    writeFile(dir / "a.sbf", archiveOf({sound}, kRate));
    const std::string table = dir / "prints";
    update(dir.path().string(), table);
    Bytes bytes = readFile(table);
    for (std::size_t at = bytes.size() - 400; at < bytes.size(); at += 4)
        bytes[at + 3] = 0xff;
    writeFile(table, bytes);
    EXPECT_NO_FATAL_FAILURE(findIn(dir.path().string(), table, slice(sound, kRate, 0.5, 1.0)));
}

TEST(DefaultTable, IsPrivateAndDiffersPerFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two" / "one");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    std::string error;
    const std::string a = fp::defaultTablePath(dir / "one", error);
    const std::string b = fp::defaultTablePath((dir.path() / "two" / "one").string(), error);
    ASSERT_FALSE(a.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), dir.path() / "cache" / "sbfmanager" / "workspaces");
    EXPECT_EQ(std::filesystem::status(dir.path() / "cache" / "sbfmanager").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

} // namespace
