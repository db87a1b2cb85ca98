// The hook for more per-sample work: a pass sees every sample's audio once,
// stores in its own table in the archive's transaction, and its rows follow
// the archive's samples through changes, removals and failures.
#include "folder_fixtures.h"
#include "index_snapshot.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <sqlite3.h>

namespace wstest {
namespace {

using sbf::workspace::SampleFinding;
using sbf::workspace::SamplePass;
using sbf::workspace::SamplePcm;
using sbf::workspace::WorkspaceIndex;
namespace fs = std::filesystem;

// What measure found for one sample; store casts the SampleFinding it is handed back to this type.
struct Extremes final : SampleFinding {
    std::int64_t frames = 0;
    int highest = 0;
    std::uint32_t rate = 0;
};

// Stores each sample's frame count and highest absolute value.
class ExtremesPass final : public SamplePass {
public:
    std::string_view name() const override { return "extremes"; }
    // A version the index has not stored for this pass makes update read every archive again, as
    // the version test shows.
    int version() const override { return version_; }
    void createTables(sqlite3* db) override
    {
        // IF NOT EXISTS lets the pass be added to an index file that already holds its table from
        // an earlier run.
        sbf::workspace::execute(db, "CREATE TABLE IF NOT EXISTS extremes(sample INTEGER PRIMARY KEY, archive INTEGER,"
                                    " frames INTEGER, highest INTEGER, rate INTEGER)");
    }
    std::unique_ptr<SampleFinding> measure(const SamplePcm& pcm) const override
    {
        // measured is mutable so this const method can count its calls; tests reset it before an
        // update and compare it afterwards.
        ++measured;
        auto found = std::make_unique<Extremes>();
        found->frames = static_cast<std::int64_t>(pcm.frames.size());
        found->rate = pcm.rate;
        for (const std::int16_t v : pcm.frames)
            found->highest = std::max(found->highest, std::abs(static_cast<int>(v)));
        return found;
    }
    void store(sqlite3* db, std::int64_t sampleId, const SampleFinding* finding) override
    {
        // The throw lets a test check that a failed store leaves the whole archive as it was.
        if (failOnStore)
            throw std::runtime_error("the pass failed");
        const auto* found = static_cast<const Extremes*>(finding);
        sbf::workspace::Statement insert(
            db, "INSERT INTO extremes SELECT ?, archive, ?, ?, ? FROM samples WHERE id = ?");
        insert.bind(1, sampleId).bind(2, found ? found->frames : -1).bind(3, std::int64_t{found ? found->highest : -1})
            .bind(4, std::int64_t{found ? found->rate : 0}).bind(5, sampleId).run();
    }
    void dropArchiveSamples(sqlite3* db, std::int64_t archiveId) override
    {
        sbf::workspace::Statement drop(db, "DELETE FROM extremes WHERE archive = ?");
        drop.bind(1, archiveId).run();
    }

    int version_ = 1;
    bool failOnStore = false;
    mutable std::atomic<int> measured = 0;
};

// "archive index frames highest rate" for every sample the pass stored.
std::multiset<std::string> passRows(const std::string& file)
{
    std::multiset<std::string> rows;
    sqlite3* db = nullptr;
    // A separate read-only connection to the index file, so the check sees only what update
    // committed.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    {
    // The inner braces make the statement finalize before the connection closes.
    sbf::workspace::Statement select(db, "SELECT a.path, s.idx, e.frames, e.highest, e.rate FROM extremes e"
                                         " JOIN samples s ON s.id = e.sample JOIN archives a ON a.id = s.archive");
    // A multiset compares rows in any order and keeps duplicates.
    while (select.step())
        rows.insert(select.text(0) + ' ' + std::to_string(select.integer(1)) + ' ' +
                    std::to_string(select.integer(2)) + ' ' + std::to_string(select.integer(3)) + ' ' +
                    std::to_string(select.integer(4)));
    }
    sqlite3_close_v2(db);
    return rows;
}

std::multiset<std::string> expectedRows(const std::vector<std::pair<std::string, std::vector<ToneSpec>>>& archives)
{
    std::multiset<std::string> rows;
    for (const auto& [path, tones] : archives)
        for (std::size_t i = 0; i < tones.size(); ++i) {
            // From the WAV file export writes: its first word is not always the block's.
            int highest = 0;
            // Export images carry a 44-byte WAV header; the audio is the next frames * 2 bytes,
            // read as little-endian 16-bit values, so bytes 0x00 0x80 give -32768 and a highest of
            // 32768.
            const Bytes image = toneImage(tones[i]);
            const Bytes audio(image.begin() + 44, image.begin() + 44 + tones[i].frames * 2);
            for (std::size_t at = 0; at + 1 < audio.size(); at += 2)
                highest = std::max(highest, std::abs(static_cast<int>(static_cast<std::int16_t>(
                                                 audio[at] | (audio[at + 1] << 8)))));
            rows.insert(path + ' ' + std::to_string(i) + ' ' + std::to_string(tones[i].frames) + ' ' +
                        std::to_string(highest) + ' ' + std::to_string(tones[i].rate));
        }
    return rows;
}

TEST(SamplePass, ItsRowsFollowTheSamplesThroughChangesAndRemovals)
{
    ScratchCache cache;
    SampleFolder f;
    ExtremesPass pass;
    WorkspaceIndex index(f.folder);
    index.addPass(pass);
    index.update({{}, 3});
    EXPECT_EQ(passRows(index.indexFile()), expectedRows(f.archives));

    const std::vector<ToneSpec> changed = {{1234, 16000, 0.8, 17, "data"}};
    // voices.sbf now holds one new sample and music.SBF goes away, so only that sample's row and
    // the untouched archive's rows may remain.
    writeArchive(f.folder + "/voices.sbf", changed);
    fs::remove(f.folder + "/music.SBF");
    pass.measured = 0;
    index.update();
    EXPECT_EQ(pass.measured, 1) << "only the changed archive's sample is measured";
    EXPECT_EQ(passRows(index.indexFile()), expectedRows({{"voices.sbf", changed}, f.archives[1]}));
}

TEST(SamplePass, ANewPassOrVersionReadsEveryArchiveAgain)
{
    ScratchCache cache;
    SampleFolder f;
    {
        // Indexes the folder first without the pass, so the default index file already exists when
        // the pass is first added.
        WorkspaceIndex index(f.folder);
        index.update();
    }
    // The pass's version, and how many archives its update reads again.
    const std::pair<int, std::size_t> runs[] = {{1, 3}, {1, 0}, {2, 3}};
    for (const auto& [version, reread] : runs) {
        ExtremesPass pass;
        pass.version_ = version;
        // Each run opens the same index file anew, so only what the file stored tells the index
        // whether the pass ran before: version 1 first reads all three archives, then none, and
        // version 2 reads all three again.
        WorkspaceIndex index(f.folder);
        index.addPass(pass);
        EXPECT_EQ(index.update().changed.size(), reread) << "version " << version;
        EXPECT_EQ(passRows(index.indexFile()), expectedRows(f.archives)) << "version " << version;
    }
}

TEST(SamplePass, AFailingStoreKeepsTheArchiveAsItWas)
{
    ScratchCache cache;
    SampleFolder f;
    ExtremesPass pass;
    WorkspaceIndex index(f.folder);
    index.addPass(pass);
    index.update();
    const std::string before = snapshot(index);
    writeArchive(f.folder + "/voices.sbf", {{1234, 16000, 0.8, 17, "data"}});
    pass.failOnStore = true;
    // The failing store throws out of update; neither the index nor the pass's table may show the
    // new voices.sbf.
    EXPECT_THROW(index.update(), std::runtime_error);
    EXPECT_EQ(snapshot(index), before);
    EXPECT_EQ(passRows(index.indexFile()), expectedRows(f.archives));
    pass.failOnStore = false;
    // The failed attempt recorded nothing, so voices.sbf is still seen as changed.
    EXPECT_EQ(index.update().changed, std::vector<std::string>{"voices.sbf"});
}

} // namespace
} // namespace wstest
