#pragma once
// A thin hold on SQLite: a connection and prepared statements that finalize
// themselves, and every failure turned into an exception that keeps
// SQLite's code, so the index can tell damage from a busy or read-only file.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sbf::workspace {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }            // the primary result code
    bool damaged() const;                         // corrupt, or not a database
private:
    int code_;
};

// Throws SqliteError unless code is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void check(sqlite3* db, int code);
// Runs statements that return no rows.
void execute(sqlite3* db, const char* sql);

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Bind by position, from 1.
    Statement& bind(int at, std::int64_t value);
    Statement& bind(int at, double value);
    Statement& bind(int at, std::string_view text);
    Statement& bind(int at, std::optional<double> value); // null when empty
    Statement& bindNull(int at);

    bool step();  // true while there is a row
    void run();   // a statement without rows, then reset for the next binding
    void reset(); // and clears the bindings

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::string text(int column) const;
    // Valid until the next step or reset; empty for null.
    std::span<const std::uint8_t> blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE on construction (waiting for another writer through the
// busy timeout), ROLLBACK on destruction unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    sqlite3* db_;
    bool open_ = true;
};

} // namespace sbf::workspace
