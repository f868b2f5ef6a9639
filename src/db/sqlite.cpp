/*
 * Opens SQLite databases, runs SQL on them and reads typed column values, turning failed result
 * codes into Error texts. A Connection prepares a Statement, which borrows the connection's handle
 * for its error messages; the caller binds parameters, steps, and reads columns while a row is
 * current. Bind failures are held in the Statement and surface at the next step, so binding itself
 * reports nothing. Moves leave the source with a null handle, so each SQLite handle is released
 * once.
 */
#include "db/sqlite.h"

#include <sqlite3.h>

#include <string>

namespace db {
namespace {

// The text belongs to the latest failed call on the connection, so read it before making another
// call there.
Error message_of(sqlite3* db) {
    return Error{sqlite3_errmsg(db)};
}

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

// The first statement of `sql` as an error shows it: up to the ";" that SQLite takes as its end,
// without it and the blanks before it; the whole text when no ";" ends it.
std::string_view first_statement(std::string_view sql) {
    // A semicolon may stand inside a literal, a comment or a trigger body, so each one is tried in
    // turn. In "INSERT INTO t VALUES('a;b');" the prefix up to the first semicolon is incomplete,
    // and the second one ends the statement. The copy gives sqlite3_complete the terminating NUL
    // that a view lacks.
    size_t end = sql.size();
    for (size_t semicolon = sql.find(';'); semicolon != std::string_view::npos;
         semicolon = sql.find(';', semicolon + 1)) {
        if (sqlite3_complete(std::string(sql.substr(0, semicolon + 1)).c_str())) {
            end = semicolon;
            break;
        }
    }
    while (end > 0 && is_blank(sql[end - 1])) --end;
    return sql.substr(0, end);
}

// The error of a statement that failed to prepare: SQLite's message and, when SQLite tells where
// it failed, the statement and that offset in it.
Error prepare_error(sqlite3* db, std::string_view statement) {
    // SQLite gives -1 when the error has no position in the text. Otherwise the offset counts
    // bytes from the start of the SQL handed to prepare, so `statement` must begin at that same
    // place.
    if (const int offset = sqlite3_error_offset(db); offset >= 0) {
        return Error{std::string(sqlite3_errmsg(db)) + " in " + std::string(statement) +
                     " at offset " + std::to_string(offset)};
    }
    return Error{sqlite3_errmsg(db)};
}

}  // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
    // Without this test, a self-assignment would close the handle it is about to keep.
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    // With statements still unfinalized, the v2 close defers the real release until the last of
    // them is finalized, so destruction order does not leave them with a freed connection.
    if (db_) sqlite3_close_v2(db_);
}

Result<Connection> Connection::open(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use one
    // Connection at the same time.
    return open_with(
        path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_read_only(const std::string& path) {
    return open_with(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_existing(const std::string& path) {
    // With no CREATE flag, a missing file is an error instead of a new empty database.
    return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_memory(std::string_view name) {
    // The name enters the URI unescaped, so it must not contain "?", "#" or "%". A leading "/"
    // would make memdb share the database between connections of this process.
    const std::string uri = "file:" + std::string(name) + "?vfs=memdb";
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(uri.c_str(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    // SQLite can hand back a handle even when opening fails; taking ownership before the check
    // closes it on the error path too.
    Connection conn(handle);
    if (rc != SQLITE_OK) return Error{handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)};
    return conn;
}

Result<Connection> Connection::open_with(const std::string& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message lives in the handle's memory, so it is copied before the handle is closed. A
        // null handle means SQLite could not allocate one, and only the result code is left to
        // describe.
        std::string text = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        if (handle) sqlite3_close_v2(handle);
        return Error{text + ": " + path};
    }
    return Connection(handle);
}

Status Connection::execute(std::string_view sql) {
    // Only the first statement in `sql` runs, because prepare does not report where it ended;
    // execute_script handles several.
    QV_TRY_ASSIGN(Statement stmt, prepare(sql));
    return stmt.finish();
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return prepare_error(db_, sql);
    return Statement(db_, stmt);
}

Status Connection::execute_script(std::string_view script) {
    // Each statement is run before the next is prepared, since a later one may name a table that
    // an earlier one creates. For "CREATE TABLE a(x); CREATE TABLE b(y);" the first pass uses 18
    // bytes and the next starts at the second CREATE. No transaction is opened here: after a
    // failure, earlier statements keep their effect unless the caller rolls back.
    std::string_view rest = trim_start(script);
    while (!rest.empty()) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db_, rest.data(), static_cast<int>(rest.size()), &raw, &tail);
        if (rc != SQLITE_OK) return prepare_error(db_, first_statement(rest));
        // Only blanks and comments were left before `tail`: nothing to run.
        if (raw != nullptr) QV_TRY(Statement(db_, raw).finish());
        const size_t used = static_cast<size_t>(tail - rest.data());
        // A pass that consumed nothing would otherwise repeat forever on the same text.
        if (used == 0) break;
        rest = trim_start(rest.substr(used));
    }
    return ok_status();
}

int64_t Connection::changes() const {
    // SQLite counts the rows of the latest completed INSERT, UPDATE or DELETE. Other statements,
    // such as CREATE TABLE, leave the earlier count standing.
    return sqlite3_changes64(db_);
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized before its pointer is overwritten, or it would
        // leak.
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        bind_error_ = std::move(other.bind_error_);
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::keep_bind_error(int rc) {
    // The text comes from the code alone: a parameter index the statement lacks gives "column
    // index out of range". Later failures do not replace the first.
    if (rc != SQLITE_OK && !bind_error_) bind_error_ = Error{sqlite3_errstr(rc)};
}

void Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before the
    // first step.
    keep_bind_error(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}
void Statement::bind(int index, double value) {
    keep_bind_error(sqlite3_bind_double(stmt_, index, value));
}
void Statement::bind(int index, int64_t value) {
    keep_bind_error(sqlite3_bind_int64(stmt_, index, value));
}
void Statement::bind(int index, std::nullptr_t) {
    keep_bind_error(sqlite3_bind_null(stmt_, index));
}

Result<bool> Statement::step() {
    // A kept bind error stops the statement before SQLite sees it, so no row is read or written
    // with a parameter missing.
    if (bind_error_) return *bind_error_;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return message_of(db_);
}

Status Statement::finish() {
    // Stepping on past returned rows lets a statement run to its end; stopping at the first row
    // would leave it active.
    for (;;) {
        QV_TRY_ASSIGN(bool has_row, step());
        if (!has_row) return ok_status();
    }
}

Error Statement::column_type_error(int col) const {
    const char* name = sqlite3_column_name(stmt_, col);
    return Error{std::string("Invalid column type ") +
                 storage_class_name(sqlite3_column_type(stmt_, col)) +
                 " at index: " + std::to_string(col) + ", name: " + (name ? name : "")};
}

Result<std::string> Statement::text(int col) const {
    // The type is tested before the value is fetched, because sqlite3_column_text would silently
    // convert a number to text.
    if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return column_type_error(col);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // The byte count is asked for after the text, so it measures the UTF-8 form, and it keeps
    // embedded NULs. The copy is needed because SQLite's pointer does not survive the next step.
    return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

Result<std::optional<std::string>> Statement::optional_text(int col) const {
    // Only NULL becomes an empty optional; a stored number still fails in text().
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::optional<std::string>{};
    QV_TRY_ASSIGN(std::string value, text(col));
    return std::optional<std::string>(std::move(value));
}

Result<double> Statement::real(int col) const {
    const int type = sqlite3_column_type(stmt_, col);
    // Whole numbers beyond 2^53 may be rounded by this conversion.
    if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, col));
    if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_, col);
    return column_type_error(col);
}

Result<std::optional<double>> Statement::optional_real(int col) const {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::optional<double>{};
    QV_TRY_ASSIGN(double value, real(col));
    return std::optional<double>(value);
}

Result<int64_t> Statement::int64(int col) const {
    // A stored real is refused even when whole: 3.0 gives an error, not 3.
    if (sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) return column_type_error(col);
    return static_cast<int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<int32_t> Statement::int32(int col) const {
    QV_TRY_ASSIGN(int64_t value, int64(col));
    // The check precedes the narrowing cast: 3000000000 in column 0 gives "Integer 3000000000 is
    // out of range at index 0", not a wrapped negative number.
    if (value < INT32_MIN || value > INT32_MAX) {
        return Error{"Integer " + std::to_string(value) + " is out of range at index " +
                     std::to_string(col)};
    }
    return static_cast<int32_t>(value);
}

Result<bool> Statement::boolean(int col) const {
    QV_TRY_ASSIGN(int64_t value, int64(col));
    // Nonzero integers such as 2 or -1 read as true; NULL is a type error, not false.
    return value != 0;
}

Status expect_row(Statement& stmt) {
    // The statement stays on its first row, so the caller reads columns without stepping again.
    // Further rows are not looked for.
    QV_TRY_ASSIGN(bool has_row, stmt.step());
    if (!has_row) return Error{kNoRows};
    return ok_status();
}

}  // namespace db
