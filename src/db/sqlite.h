// A thin owner of SQLite handles. Every failure becomes an Error whose text is exactly what the
// commands send back, so callers never format database messages themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Statement;

// Owns one open connection; closing happens in the destructor on every path.
class Connection {
  public:
    Connection() = default;
    Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Opens read-write, creating the file, with URI names and no per-connection mutex.
    static Result<Connection> open(const std::string& path);
    // Opens an existing file for reading only, with no per-connection mutex.
    static Result<Connection> open_read_only(const std::string& path);
    // Opens an existing file read-write, with no per-connection mutex.
    static Result<Connection> open_existing(const std::string& path);
    // Opens a private database in memory (SQLite's memdb), whose image can be read without a copy.
    static Result<Connection> open_memory(std::string_view name);

    // Runs one statement that has no parameters (and discards any rows).
    Status execute(std::string_view sql);
    // Runs every statement of a script in order, each prepared from where the one before ended
    // (SQLite's own reading of statement ends, quotes and comments included); stops at the first
    // failure.
    Status execute_script(std::string_view script);
    Result<Statement> prepare(std::string_view sql);

    // Prepares, binds `args` in order, and steps to completion; returns the rows changed.
    template <class... Args>
    Result<int64_t> run(std::string_view sql, const Args&... args);

    int64_t changes() const;
    sqlite3* handle() const { return db_; }

  private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static Result<Connection> open_with(const std::string& path, int flags);
    sqlite3* db_ = nullptr;
};

// Owns one prepared statement. Column readers follow the database's stored type strictly and
// report a mismatch with the "Invalid column type" text.
class Statement {
  public:
    Statement() = default;
    Statement(Statement&& other) noexcept
        : db_(other.db_),
          stmt_(std::exchange(other.stmt_, nullptr)),
          bind_error_(std::move(other.bind_error_)) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are 1-based, as in SQL. A failed bind is kept (the first one) and returned by
    // every later step, so a statement never runs with a parameter it did not get.
    void bind(int index, std::string_view value);
    void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
    void bind(int index, const char* value) { bind(index, std::string_view(value)); }
    void bind(int index, double value);
    void bind(int index, int64_t value);
    void bind(int index, int32_t value) { bind(index, static_cast<int64_t>(value)); }
    void bind(int index, std::nullptr_t);
    template <class T>
    void bind(int index, const std::optional<T>& value) {
        if (value)
            bind(index, *value);
        else
            bind(index, nullptr);
    }
    template <class... Args>
    void bind_all(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
    }

    // Advances to the next row: true when a row is ready, false when done.
    Result<bool> step();
    // Steps until done; for statements that return no rows.
    Status finish();

    // Column readers, 0-based.
    Result<std::string> text(int col) const;
    Result<std::optional<std::string>> optional_text(int col) const;
    Result<double> real(int col) const;  // accepts stored integers and reals
    Result<std::optional<double>> optional_real(int col) const;
    Result<int32_t> int32(int col) const;
    Result<int64_t> int64(int col) const;
    Result<bool> boolean(int col) const;

  private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Error column_type_error(int col) const;
    void keep_bind_error(int rc);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::optional<Error> bind_error_;
};

// The text of a query that had to return exactly one row and returned none.
inline constexpr const char* kNoRows = "Query returned no rows";

// Steps `stmt` to its first row; no row becomes the "Query returned no rows" error.
Status expect_row(Statement& stmt);

template <class... Args>
Result<int64_t> Connection::run(std::string_view sql, const Args&... args) {
    QV_TRY_ASSIGN(Statement stmt, prepare(sql));
    stmt.bind_all(args...);
    QV_TRY(stmt.finish());
    return changes();
}

// Prepares `sql`, binds `args`, and calls `map(stmt)` (returning Result<T>) for each row.
template <class T, class Map, class... Args>
Result<std::vector<T>> query_all(Connection& conn, std::string_view sql, Map&& map,
                                 const Args&... args);

// As query_all, for a query that must produce one row.
template <class T, class Map, class... Args>
Result<T> query_one(Connection& conn, std::string_view sql, Map&& map, const Args&... args) {
    QV_TRY_ASSIGN(Statement stmt, conn.prepare(sql));
    stmt.bind_all(args...);
    QV_TRY(expect_row(stmt));
    return map(stmt);
}

template <class T, class Map, class... Args>
Result<std::vector<T>> query_all(Connection& conn, std::string_view sql, Map&& map,
                                 const Args&... args) {
    QV_TRY_ASSIGN(Statement stmt, conn.prepare(sql));
    stmt.bind_all(args...);
    std::vector<T> rows;
    for (;;) {
        QV_TRY_ASSIGN(bool has_row, stmt.step());
        if (!has_row) break;
        QV_TRY_ASSIGN(T row, map(stmt));
        rows.push_back(std::move(row));
    }
    return rows;
}
}  // namespace db
