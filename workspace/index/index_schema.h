#pragma once
// The index's tables, and what tells a database of ours, of an older or a
// newer schema, apart.
#include <cstdint>

struct sqlite3;

namespace sbf::workspace {

inline constexpr std::int32_t kSchemaVersion = 1;
inline constexpr std::int32_t kApplicationId = 0x53424649; // "SBFI"

enum class SchemaState { Current, Empty, Newer, Foreign };

// Read without writing: a reader may look before anyone sets the schema up.
SchemaState schemaState(sqlite3* db);

// Creates the tables in an empty database (inside the caller's transaction).
void createSchema(sqlite3* db);

// Busy timeout and foreign keys: changes nothing in the file.
void configureConnection(sqlite3* db);
// Once the file is known to be ours (or empty): WAL, which the file records.
void useWriteAheadLog(sqlite3* db);

} // namespace sbf::workspace
