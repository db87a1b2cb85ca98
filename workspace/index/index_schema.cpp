#include "index_schema.h"

#include "sqlite_db.h"

#include <sqlite3.h>

namespace sbf::workspace {
namespace {

std::int64_t pragmaNumber(sqlite3* db, const char* sql)
{
    Statement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

} // namespace

SchemaState schemaState(sqlite3* db)
{
    const std::int64_t application = pragmaNumber(db, "PRAGMA application_id");
    const std::int64_t version = pragmaNumber(db, "PRAGMA user_version");
    if (application == 0 && version == 0) {
        // Empty, or someone else's database that set neither.
        return pragmaNumber(db, "SELECT count(*) FROM sqlite_schema") == 0 ? SchemaState::Empty : SchemaState::Foreign;
    }
    if (application != kApplicationId)
        return SchemaState::Foreign;
    return version > kSchemaVersion ? SchemaState::Newer : SchemaState::Current;
}

void createSchema(sqlite3* db)
{
    // Times in nanoseconds; sizes in bytes. An archive that failed to load
    // keeps its stamp, so it is not read again until it changes.
    execute(db,
            "CREATE TABLE archives("
            " id INTEGER PRIMARY KEY,"
            " path TEXT NOT NULL UNIQUE,"
            " size INTEGER NOT NULL,"
            " mtime_ns INTEGER NOT NULL,"
            " inode INTEGER NOT NULL,"
            " sample_count INTEGER NOT NULL,"
            " header_digest TEXT NOT NULL,"
            " failure TEXT);"
            "CREATE TABLE samples("
            " id INTEGER PRIMARY KEY,"
            " archive INTEGER NOT NULL REFERENCES archives(id) ON DELETE CASCADE,"
            " idx INTEGER NOT NULL,"
            " label TEXT NOT NULL,"
            " tag TEXT NOT NULL,"
            " offset INTEGER NOT NULL,"
            " size INTEGER NOT NULL,"
            " rate INTEGER NOT NULL,"
            " channels INTEGER NOT NULL,"
            " bits INTEGER NOT NULL,"
            " frames INTEGER NOT NULL,"
            " duration REAL NOT NULL,"
            " peak REAL,"
            " loudness REAL,"
            " sha256 TEXT,"
            " UNIQUE(archive, idx));"
            "CREATE INDEX samples_by_sha256 ON samples(sha256);"
            "CREATE TABLE passes(name TEXT PRIMARY KEY, version INTEGER NOT NULL);");
    execute(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    execute(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

void configureConnection(sqlite3* db)
{
    // Another indexer holds the write lock for one archive at a time; a
    // minute covers the largest archive's transaction many times over.
    sqlite3_busy_timeout(db, 60'000);
    execute(db, "PRAGMA foreign_keys = ON");
}

void useWriteAheadLog(sqlite3* db)
{
    // Readers never wait for the indexer, nor it for them.
    execute(db, "PRAGMA journal_mode = WAL");
    // A cache: a power cut may lose the last transactions, never consistency.
    execute(db, "PRAGMA synchronous = NORMAL");
}

} // namespace sbf::workspace
