/*
 * Wraps SQLite's C calls so each failure becomes a SqliteError that carries the primary result
 * code. A Statement owns one prepared statement until it is finalized; a Transaction holds work
 * between BEGIN IMMEDIATE and COMMIT, and its destructor rolls back if commit never ran.
 */
#include "sqlite_db.h"

#include <sqlite3.h>

namespace sbf::workspace {

bool SqliteError::damaged() const
{
    return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB;
}

void check(sqlite3* db, int code)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    // Extended result codes keep the primary code in the low byte, so damaged() and callers
    // compare against codes such as SQLITE_CORRUPT whatever extended detail came with them.
    const int primary = code & 0xff;
    // The connection's message describes its latest failure; with no connection, or an empty
    // message, the generic text for the code is used.
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (text.empty())
        text = sqlite3_errstr(code);
    throw SqliteError(primary, text);
}

void execute(sqlite3* db, const char* sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    check(db, sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int at, std::int64_t value)
{
    check(db_, sqlite3_bind_int64(statement_, at, value));
    return *this;
}

Statement& Statement::bind(int at, double value)
{
    check(db_, sqlite3_bind_double(statement_, at, value));
    return *this;
}

Statement& Statement::bind(int at, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may end before the
    // statement steps.
    check(db_, sqlite3_bind_text64(statement_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int at, std::optional<double> value)
{
    return value ? bind(at, *value) : bindNull(at);
}

Statement& Statement::bindNull(int at)
{
    check(db_, sqlite3_bind_null(statement_, at));
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Reset before throwing so that a later step on this statement starts over.
    sqlite3_reset(statement_);
    check(db_, code);
    return false;
}

void Statement::run()
{
    while (step()) {
    }
    // Clearing the bindings after each run makes any parameter not bound again for the next row
    // NULL, not the previous row's value.
    reset();
}

void Statement::reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::optional<double> Statement::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

std::span<const std::uint8_t> Statement::blob(int column) const
{
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // NULL and a zero-length blob both come back as an empty span.
    if (data == nullptr || size <= 0)
        return {};
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

std::string Statement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Transaction::Transaction(sqlite3* db) : db_(db)
{
    execute(db, "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // This may run while an exception unwinds, so the rollback's result is ignored rather than
    // thrown.
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    execute(db_, "COMMIT");
    // Cleared only once COMMIT has succeeded; if COMMIT throws, the destructor still rolls back.
    open_ = false;
}

} // namespace sbf::workspace
