/*
 * Keeps an SQLite cache of a folder's archives and samples and answers queries over it. State
 * holds the canonical folder, the index location, one connection and the registered passes. The
 * constructor opens the index through openOrRebuild, and addPass records each pass and makes every
 * archive stale when that pass is new or has changed. update compares file stamps with the stored
 * rows, drops vanished archives, and has worker threads scan the rest while the calling thread
 * writes each archive's rows. The read methods query the same connection and turn SQLite failures
 * into IndexError.
 */
#include "workspace_index.h"

#include "archive_scan.h"
#include "error_text.h"
#include "index_location.h"
#include "index_schema.h"
#include "read_ahead.h"
#include "sqlite_db.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sbf::workspace {
namespace {

struct Connection {
    sqlite3* db = nullptr;
    // sqlite3_close_v2 accepts a null handle, so a Connection that was never opened closes
    // harmlessly.
    ~Connection() { sqlite3_close_v2(db); }
};

// The stamp of an archive as it was last stored; update reads the archive again when its size,
// modification time or inode differs.
struct KnownArchive {
    std::int64_t id = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
};

std::string canonicalFolder(const std::string& folder)
{
    // realpath resolves symbolic links and dot segments, so different spellings of one folder give
    // one path.
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        throw IndexError("cannot open the folder: " + folder + ": " + errnoText(errno));
    struct stat info {};
    if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
        throw IndexError("not a folder: " + folder);
    return resolved;
}

bool sameStamp(const KnownArchive& known, const FoundArchive& found)
{
    return known.size == found.size && known.modifiedNs == found.modifiedNs &&
           known.inode == found.inode;
}

// LIKE's wildcards taken literally.
std::string likePattern(const std::string& text)
{
    // For "50%_x" the pattern is "%50\%\_x%": the escapes pair with ESCAPE '\' in search, and the
    // outer % signs make it a substring match.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

std::string lowerHex(std::string text)
{
    // Folds the query's hex digits to lowercase, because search compares the digest with = rather
    // than with a case-insensitive collation.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

struct WorkspaceIndex::State {
    std::string folder;
    IndexLocation location;
    bool readOnly = false;
    // readOnly is what the caller asked for; writable is what the opened file allows, and it can
    // be false even when readOnly is, after open falls back to reading.
    bool writable = false;
    std::unique_ptr<Connection> connection;
    std::vector<SamplePass*> passes;

    sqlite3* db() const { return connection->db; }

    // Every message reads TEXT: FILE, followed by ": REASON" when a reason is given.
    [[noreturn]] void fail(const std::string& text, const std::string& reason = {}) const
    {
        throw IndexError(text + ": " + location.file + (reason.empty() ? std::string() : ": " + reason));
    }

    void open()
    {
        refuseOddFiles(location.file);
        struct stat existing {};
        const bool exists = ::stat(location.file.c_str(), &existing) == 0;
        // Readers never create the file, so a missing one is reported before SQLite is asked.
        if (!exists && readOnly)
            fail("the folder has not been indexed yet");
        auto next = std::make_unique<Connection>();
        // NOFOLLOW refuses a symbolic link as the database path; only a writer may create the
        // file.
        int flags = SQLITE_OPEN_NOFOLLOW | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        int code = sqlite3_open_v2(location.file.c_str(), &next->db, flags, nullptr);
        // The read-only retry is only for an existing file opened for writing; a missing file has
        // nothing to fall back to.
        if (code != SQLITE_OK && !readOnly && exists) {
            // A file we may read but not write still answers searches.
            sqlite3_close_v2(next->db);
            next->db = nullptr;
            code = sqlite3_open_v2(location.file.c_str(), &next->db, SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_READONLY, nullptr);
        }
        if (code != SQLITE_OK)
            fail("cannot open the index", next->db != nullptr ? sqlite3_errmsg(next->db) : sqlite3_errstr(code));
        // Asks SQLite itself, so a file opened read-write that SQLite still treats as read-only
        // counts as not writable.
        writable = sqlite3_db_readonly(next->db, "main") == 0;
        connection = std::move(next);
        configureConnection(db());
        const SchemaState state = schemaState(db());
        // WAL is switched on only for a file known to be ours or empty, because switching it
        // changes the file's header.
        if (writable && (state == SchemaState::Current || state == SchemaState::Empty))
            useWriteAheadLog(db());
        switch (state) {
        case SchemaState::Current:
            // A cheap look at both tables' last pages: most truncations show here.
            execute(db(), "SELECT max(id) FROM archives; SELECT max(id) FROM samples");
            return;
        case SchemaState::Newer:
            fail("the index was written by a newer version of SBF Manager; not changing it");
        case SchemaState::Foreign:
            // Reported as SQLITE_NOTADB so that damaged() is true: at our own location a foreign
            // file is replaced like a damaged one, while a file the caller named is refused.
            throw SqliteError(SQLITE_NOTADB, "not an index of SBF Manager");
        case SchemaState::Empty:
            break;
        }
        // Only an empty database gets this far, and creating its tables needs writing.
        if (!writable)
            fail("cannot write the index", "read-only");
        // BEGIN IMMEDIATE takes the write lock before the second schemaState check, so two
        // processes cannot both create the schema.
        Transaction transaction(db());
        // Another process may have set it up while this one waited.
        if (schemaState(db()) == SchemaState::Empty)
            createSchema(db());
        transaction.commit();
    }

    // Opens the index; a damaged one of ours is removed and made again.
    void openOrRebuild()
    {
        try {
            open();
            return;
        } catch (const SqliteError& error) {
            // The connection is closed before the files are removed or a failure is reported.
            connection.reset();
            // Only a damaged database at our own location, opened for writing, is deleted; any
            // other failure becomes an IndexError that carries SQLite's text.
            if (!error.damaged() || !location.ours || readOnly)
                fail(error.damaged() ? "the index is damaged; not using it" : "cannot open the index", error.what());
        }
        // After removal the second open creates an empty schema; a failure there is not retried.
        removeIndexFiles(location.file);
        try {
            open();
        } catch (const SqliteError& error) {
            connection.reset();
            fail("cannot open the index", error.what());
        }
    }

    // Keyed by relative path for update's lookups; the casts turn the signed columns back into
    // unsigned size and inode.
    std::map<std::string, KnownArchive> knownArchives() const
    {
        std::map<std::string, KnownArchive> known;
        Statement select(db(), "SELECT id, path, size, mtime_ns, inode FROM archives");
        while (select.step())
            known.emplace(select.text(1), KnownArchive{select.integer(0), static_cast<std::uint64_t>(select.integer(2)),
                                                       select.integer(3), static_cast<std::uint64_t>(select.integer(4))});
        return known;
    }

    void dropSamples(std::int64_t archiveId)
    {
        // Passes drop their rows first, while the sample rows they refer to still exist.
        for (SamplePass* pass : passes)
            pass->dropArchiveSamples(db(), archiveId);
        Statement drop(db(), "DELETE FROM samples WHERE archive = ?");
        drop.bind(1, archiveId).run();
    }

    void removeArchives(const std::vector<std::pair<std::string, KnownArchive>>& vanished)
    {
        // An empty list skips the transaction and its write lock.
        if (vanished.empty())
            return;
        // All vanished archives go in one transaction, so an interruption removes either none of
        // them or all of them.
        Transaction transaction(db());
        Statement drop(db(), "DELETE FROM archives WHERE id = ?");
        for (const auto& [path, known] : vanished) {
            dropSamples(known.id);
            drop.bind(1, known.id).run();
        }
        transaction.commit();
    }

    // The archive's rows replaced by what was read, in one transaction.
    void store(const ArchiveScan& scan)
    {
        Transaction transaction(db());
        // Looked up again inside the transaction: another indexer may have
        // added the archive since this one listed the index.
        std::optional<std::int64_t> id;
        {
            Statement find(db(), "SELECT id FROM archives WHERE path = ?");
            find.bind(1, scan.file.path);
            if (find.step())
                id = find.integer(0);
        }
        const std::uint32_t count = static_cast<std::uint32_t>(scan.samples.size());
        // An existing archive row keeps its id and is updated in place once its samples and pass
        // rows are gone.
        if (id) {
            dropSamples(*id);
            Statement update(db(), "UPDATE archives SET size = ?, mtime_ns = ?, inode = ?, sample_count = ?,"
                                   " header_digest = ?, failure = ? WHERE id = ?");
            update.bind(1, static_cast<std::int64_t>(scan.file.size)).bind(2, scan.file.modifiedNs)
                .bind(3, static_cast<std::int64_t>(scan.file.inode)).bind(4, std::int64_t{count})
                .bind(5, scan.headerDigest).bind(7, *id);
            // An empty failure is stored as NULL, which archives() reads back as empty text.
            scan.failure.empty() ? update.bindNull(6) : update.bind(6, scan.failure);
            update.run();
        } else {
            Statement insert(db(), "INSERT INTO archives(path, size, mtime_ns, inode, sample_count, header_digest,"
                                   " failure) VALUES(?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, scan.file.path).bind(2, static_cast<std::int64_t>(scan.file.size))
                .bind(3, scan.file.modifiedNs).bind(4, static_cast<std::int64_t>(scan.file.inode))
                .bind(5, std::int64_t{count}).bind(6, scan.headerDigest);
            scan.failure.empty() ? insert.bindNull(7) : insert.bind(7, scan.failure);
            insert.run();
            // Taken straight after the insert, before any sample insert changes the last rowid.
            id = sqlite3_last_insert_rowid(db());
        }
        Statement insert(db(), "INSERT INTO samples(archive, idx, label, tag, offset, size, rate, channels, bits,"
                               " frames, duration, peak, loudness, sha256) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const ScannedSample& sample : scan.samples) {
            const SampleProperties& p = sample.properties;
            insert.bind(1, *id).bind(2, std::int64_t{p.index}).bind(3, p.label).bind(4, p.tag)
                .bind(5, std::int64_t{p.offset}).bind(6, std::int64_t{p.size}).bind(7, std::int64_t{p.rate})
                .bind(8, std::int64_t{p.channels}).bind(9, std::int64_t{p.bits})
                .bind(10, static_cast<std::int64_t>(p.frames)).bind(11, p.duration).bind(12, sample.peak)
                .bind(13, sample.loudness);
            sample.sha256.empty() ? insert.bindNull(14) : insert.bind(14, sample.sha256);
            insert.run();
            // Read right after this sample's insert, before the passes' store calls insert rows of
            // their own.
            const std::int64_t sampleId = sqlite3_last_insert_rowid(db());
            // Findings line up with passes by position; a pass beyond the end of the findings gets
            // null, as for a sample with no decodable audio.
            for (std::size_t k = 0; k < passes.size(); ++k)
                passes[k]->store(db(), sampleId, k < sample.findings.size() ? sample.findings[k].get() : nullptr);
        }
        transaction.commit();
    }

    UpdateReport update(const UpdateOptions& options)
    {
        if (!writable)
            fail("cannot write the index", "read-only");
        UpdateReport report;
        const std::vector<FoundArchive> found = findArchives(folder);
        std::map<std::string, KnownArchive> known = knownArchives();
        std::vector<const FoundArchive*> toRead;
        // Each found archive is queued unless its stamp matches, and is taken out of known either
        // way. For example, with known {a, b} and found {a unchanged, c}, toRead is [c] and b is
        // left as vanished.
        for (const FoundArchive& archive : found) {
            const auto it = known.find(archive.path);
            if (it == known.end() || !sameStamp(it->second, archive))
                toRead.push_back(&archive);
            if (it != known.end())
                known.erase(it);
        }
        // Taken from the map, so removed comes out in path order.
        std::vector<std::pair<std::string, KnownArchive>> vanished(known.begin(), known.end());
        removeArchives(vanished);
        for (const auto& [path, archive] : vanished)
            report.removed.push_back(path);
        // Listed after the removals, so a path present here was indexed before and is reported as
        // changed, not added.
        const std::map<std::string, KnownArchive> before = knownArchives();

        std::atomic<bool> cancel = false;
        // threads 0 on an 8-core machine gives 8; when hardware_concurrency reports 0 it gives 2.
        const unsigned threads = options.threads != 0 ? options.threads : std::max(2u, std::thread::hardware_concurrency());
        using Reader = ReadAhead<ArchiveScan, convert::MeasureScratch>;
        Reader reader(
            static_cast<std::uint32_t>(toRead.size()), Reader::Limits{threads * 2, 0, threads},
            [](std::uint32_t) { return std::uint64_t{0}; },
            [&](std::uint32_t i, ArchiveScan& scan, convert::MeasureScratch& scratch) {
                // Workers only fill ArchiveScan values; every database write happens in store on
                // this thread.
                scan = scanArchive(folder, *toRead[i], passes, cancel, scratch);
            });
        UpdateProgress progress{0, static_cast<std::uint32_t>(toRead.size())};
        try {
            for (std::uint32_t i = 0; i < toRead.size(); ++i) {
                ArchiveScan& scan = reader.take(i);
                // A cancelled scan is not stored, so that archive keeps its old rows.
                if (scan.cancelled)
                    break;
                store(scan);
                const std::string& path = scan.file.path;
                (before.contains(path) ? report.changed : report.added).push_back(path);
                if (!scan.failure.empty())
                    report.refused.push_back({path, scan.failure});
                reader.release(i);
                progress.archivesDone = i + 1;
                if (options.progress && !options.progress(progress)) {
                    // A stop after the last archive is not reported as cancelled: with 3 archives
                    // and false returned at i = 2, 3 < 3 is false.
                    report.cancelled = i + 1 < toRead.size();
                    break;
                }
            }
        } catch (...) {
            // The workers are stopped before the exception leaves, because the worker callback
            // captures this frame's locals by reference.
            cancel = true;
            reader.stop();
            throw;
        }
        // The same shutdown on a normal return, which includes breaking out early for a cancelled
        // scan.
        cancel = true;
        reader.stop();
        return report;
    }
};

WorkspaceIndex::WorkspaceIndex(const std::string& folder, const OpenOptions& options) : state_(std::make_unique<State>())
{
    // The folder is made canonical first because the index location is derived from it; a reader
    // asks for no location to be prepared for writing.
    state_->folder = canonicalFolder(folder);
    state_->readOnly = options.readOnly;
    state_->location = prepareIndexLocation(state_->folder, options.indexFile, !options.readOnly);
    state_->openOrRebuild();
}

WorkspaceIndex::~WorkspaceIndex() = default;

const std::string& WorkspaceIndex::folder() const
{
    return state_->folder;
}

const std::string& WorkspaceIndex::indexFile() const
{
    return state_->location.file;
}

void WorkspaceIndex::addPass(SamplePass& pass)
{
    State& s = *state_;
    if (!s.writable)
        s.fail("cannot write the index", "read-only");
    try {
        Transaction transaction(s.db());
        // The pass's tables and its record commit together, or neither does.
        pass.createTables(s.db());
        Statement recorded(s.db(), "SELECT version FROM passes WHERE name = ?");
        recorded.bind(1, pass.name());
        if (!recorded.step() || recorded.integer(0) != pass.version()) {
            // Every archive is read again for the pass: no stamp matches -1.
            execute(s.db(), "UPDATE archives SET size = -1");
            Statement record(s.db(), "INSERT OR REPLACE INTO passes(name, version) VALUES(?, ?)");
            record.bind(1, pass.name()).bind(2, std::int64_t{pass.version()}).run();
        }
        transaction.commit();
    } catch (const SqliteError& error) {
        s.fail("cannot write the index", error.what());
    }
    // Listed only after its record has committed; a failure leaves the pass out.
    s.passes.push_back(&pass);
}

UpdateReport WorkspaceIndex::update(const UpdateOptions& options)
{
    State& s = *state_;
    try {
        return s.update(options);
    } catch (const SqliteError& error) {
        // Other errors, or damage to a file the caller named, become an IndexError with no
        // rebuild.
        if (!error.damaged() || !s.location.ours)
            s.fail("cannot update the index", error.what());
    }
    // Damaged under us: ours is a cache, made again from the folder.
    s.connection.reset();
    s.openOrRebuild();
    // The rebuilt database has none of the passes' tables or records, so each pass is added again;
    // with no archive rows left, the second update reads the whole folder.
    std::vector<SamplePass*> passes;
    std::swap(passes, s.passes);
    for (SamplePass* pass : passes)
        addPass(*pass);
    try {
        return s.update(options);
    } catch (const SqliteError& error) {
        // A second failure is not retried.
        s.fail("cannot update the index", error.what());
    }
}

std::vector<ArchiveRecord> WorkspaceIndex::archives() const
{
    std::vector<ArchiveRecord> records;
    try {
        Statement select(state_->db(), "SELECT path, size, mtime_ns, inode, sample_count, header_digest, failure"
                                       " FROM archives ORDER BY path");
        while (select.step())
            records.push_back({select.text(0), static_cast<std::uint64_t>(select.integer(1)), select.integer(2),
                               static_cast<std::uint64_t>(select.integer(3)),
                               static_cast<std::uint32_t>(select.integer(4)), select.text(5), select.text(6)});
    } catch (const SqliteError& error) {
        state_->fail("cannot read the index", error.what());
    }
    return records;
}

std::vector<SampleRecord> WorkspaceIndex::search(const SearchQuery& query) const
{
    // Durations and levels compare as list prints them, so a range given
    // from what a listing showed takes in its ends.
    std::string sql = "SELECT a.path, s.idx, s.label, s.tag, s.offset, s.size, s.rate, s.channels, s.bits, s.frames,"
                      " s.duration, s.peak, s.loudness, s.sha256 FROM samples s JOIN archives a ON a.id = s.archive"
                      " WHERE 1";
    struct Bound {
        int kind; // 0 text, 1 real, 2 integer
        std::string text;
        double real = 0;
        std::int64_t integer = 0;
    };
    std::vector<Bound> bounds;
    // The query starts with WHERE 1 so that each filter can be appended as " AND ...", and bounds
    // collects parameters in the order their placeholders appear, so bounds[i] binds to position i
    // + 1.
    if (query.label) {
        sql += " AND s.label LIKE ? ESCAPE '\\'";
        bounds.push_back({0, likePattern(*query.label)});
    }
    if (query.tag) {
        // COLLATE NOCASE folds ASCII letters only.
        sql += " AND s.tag = ? COLLATE NOCASE";
        bounds.push_back({0, *query.tag});
    }
    const auto range = [&](const Range& r, const char* column) {
        if (r.low) {
            sql += std::string(" AND ") + column + " >= ?";
            bounds.push_back({1, {}, *r.low});
        }
        if (r.high) {
            sql += std::string(" AND ") + column + " <= ?";
            bounds.push_back({1, {}, *r.high});
        }
    };
    // A stored 1.23449 s rounds to 1.234, so a high bound of 1.234 taken from a listing still
    // includes it; a NULL loudness or peak fails every comparison and drops out.
    range(query.duration, "round(s.duration, 3)");
    range(query.loudness, "round(s.loudness, 2)");
    range(query.peak, "round(s.peak, 2)");
    if (query.rate) {
        sql += " AND s.rate = ?";
        bounds.push_back({2, {}, 0, *query.rate});
    }
    if (query.sha256) {
        sql += " AND s.sha256 = ?";
        bounds.push_back({0, lowerHex(*query.sha256)});
    }
    sql += " ORDER BY a.path, s.idx";

    std::vector<SampleRecord> rows;
    try {
        Statement select(state_->db(), sql);
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            if (bounds[i].kind == 0)
                select.bind(at, std::string_view(bounds[i].text));
            else if (bounds[i].kind == 1)
                select.bind(at, bounds[i].real);
            else
                select.bind(at, bounds[i].integer);
        }
        while (select.step()) {
            SampleRecord row;
            row.archive = select.text(0);
            row.index = static_cast<std::uint32_t>(select.integer(1));
            row.label = select.text(2);
            row.tag = select.text(3);
            row.offset = static_cast<std::uint32_t>(select.integer(4));
            row.size = static_cast<std::uint32_t>(select.integer(5));
            row.rate = static_cast<std::uint32_t>(select.integer(6));
            row.channels = static_cast<std::uint16_t>(select.integer(7));
            row.bits = static_cast<std::uint16_t>(select.integer(8));
            row.frames = static_cast<std::uint64_t>(select.integer(9));
            row.duration = select.real(10);
            // A NULL peak or loudness becomes an empty optional.
            row.peak = select.optionalReal(11);
            row.loudness = select.optionalReal(12);
            // A NULL digest becomes an empty string.
            row.sha256 = select.text(13);
            rows.push_back(std::move(row));
        }
    } catch (const SqliteError& error) {
        state_->fail("cannot read the index", error.what());
    }
    return rows;
}

std::vector<DuplicateGroup> WorkspaceIndex::duplicates() const
{
    std::vector<DuplicateGroup> groups;
    try {
        Statement select(state_->db(),
                         "SELECT s.sha256, s.size, a.path, s.idx FROM samples s JOIN archives a ON a.id = s.archive"
                         " WHERE s.sha256 IN (SELECT sha256 FROM samples WHERE sha256 IS NOT NULL"
                         " GROUP BY sha256 HAVING count(*) > 1) ORDER BY s.sha256, a.path, s.idx");
        while (select.step()) {
            std::string sha = select.text(0);
            // Rows arrive ordered by digest, so a new group starts whenever the digest changes;
            // its size comes from the group's first row.
            if (groups.empty() || groups.back().sha256 != sha)
                groups.push_back({std::move(sha), static_cast<std::uint64_t>(select.integer(1)), {}});
            groups.back().samples.push_back({select.text(2), static_cast<std::uint32_t>(select.integer(3))});
        }
    } catch (const SqliteError& error) {
        state_->fail("cannot read the index", error.what());
    }
    // The bytes the extra copies take: three copies of 1000 bytes cost 2000. stable_sort keeps
    // groups of equal cost in digest order.
    const auto cost = [](const DuplicateGroup& g) { return g.size * (g.samples.size() - 1); };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DuplicateGroup& a, const DuplicateGroup& b) { return cost(a) > cost(b); });
    return groups;
}

std::string WorkspaceIndex::defaultIndexFile(const std::string& canonicalFolder)
{
    return workspace::defaultIndexFile(canonicalFolder);
}

} // namespace sbf::workspace
