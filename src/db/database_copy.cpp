#include "db/database_copy.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/os.h"
#include "db/db.h"

namespace fs = std::filesystem;

namespace db {
namespace {

// The header's file format versions: 1 for a rollback journal, 2 for WAL.
constexpr off_t kFormatVersionsAt = 18;
constexpr char kHeaderMagic[] = "SQLite format 3";

// A connection of the copies: SQLite's own busy wait, as long as the commands' connections wait.
Result<Connection> waiting(Result<Connection> opened) {
    if (opened.ok()) sqlite3_busy_timeout(opened->handle(), kBusyTimeoutMs);
    return opened;
}

Error error_of(sqlite3* db) {
    return Error{sqlite3_errmsg(db)};
}

// SQLite's codes for a file it cannot read or write as a database.
bool is_not_a_database(int rc) {
    return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT;
}

// Runs the whole backup from `source` into `destination`; SQLite's result code (SQLITE_OK when
// every page was copied).
int copy_database(sqlite3* destination, sqlite3* source) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr) return sqlite3_errcode(destination);
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    // finish() does not report a lock that the step gave up waiting for.
    return stepped == SQLITE_DONE ? finished : stepped;
}

// The one text a pragma answers; the error is SQLite's.
Result<std::string> pragma_text(Connection& conn, std::string_view sql) {
    return query_one<std::string>(conn, sql, [](Statement& s) { return s.text(0); });
}

// A live database that an earlier build's restore left in WAL mode goes back to the rollback
// journal that every connection of this program expects; SQLite waits out other connections.
Status leave_wal_mode(Connection& live) {
    QV_TRY_ASSIGN(const std::string mode, pragma_text(live, "PRAGMA journal_mode"));
    if (mode != "wal") return ok_status();
    QV_TRY_ASSIGN(const std::string changed, pragma_text(live, "PRAGMA journal_mode = DELETE"));
    if (changed != "delete") return Error{sqlite3_errstr(SQLITE_BUSY)};
    return ok_status();
}

}  // namespace

Result<std::optional<DatabaseCopy>> DatabaseCopy::take(const fs::path& db_path) {
    QV_TRY_ASSIGN(Connection source, waiting(Connection::open_read_only(db_path.string())));
    DatabaseCopy copy;
    QV_TRY_ASSIGN(copy.copy_, Connection::open_memory("backup-snapshot"));
    // The read transaction waits out writers (busy time-out) and pins one consistent state.
    if (sqlite3_exec(source.handle(), "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
        if (is_not_a_database(sqlite3_extended_errcode(source.handle())))
            return std::optional<DatabaseCopy>();
        return error_of(source.handle());
    }
    const int copied = copy_database(copy.copy_.handle(), source.handle());
    if (is_not_a_database(copied)) return std::optional<DatabaseCopy>();
    if (copied != SQLITE_OK) return Error{sqlite3_errstr(copied)};
    if (sqlite3_exec(source.handle(), "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return error_of(source.handle());
    }
    return std::optional<DatabaseCopy>(std::move(copy));
}

Result<std::span<const uint8_t>> DatabaseCopy::image() const {
    sqlite3_int64 size = 0;
    const unsigned char* image =
        sqlite3_serialize(copy_.handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (image == nullptr && size != 0) return error_of(copy_.handle());
    return std::span<const uint8_t>(image, static_cast<size_t>(size));
}

Status DatabaseCopy::write_into(const fs::path& live_path) const {
    QV_TRY_ASSIGN(Connection live, waiting(Connection::open_existing(live_path.string())));
    const LiveDatabaseWrite writing;
    const int rc = copy_database(live.handle(), copy_.handle());
    if (rc != SQLITE_OK) return Error{sqlite3_errstr(rc)};
    return ok_status();
}

Result<std::vector<uint8_t>> snapshot_database(const fs::path& db_path) {
    QV_TRY_ASSIGN(const std::optional<DatabaseCopy> copy, DatabaseCopy::take(db_path));
    if (!copy) return Error{sqlite3_errstr(SQLITE_NOTADB)};
    QV_TRY_ASSIGN(const std::span<const uint8_t> image, copy->image());
    return std::vector<uint8_t>(image.begin(), image.end());
}

Status use_rollback_journal(int fd) {
    char header[20];
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    if (n < 0) return Error{os::error_text(errno)};
    // Anything else is not a database, which the check that follows refuses.
    if (n != sizeof header || std::string_view(header, sizeof kHeaderMagic) !=
                                  std::string_view(kHeaderMagic, sizeof kHeaderMagic)) {
        return ok_status();
    }
    if (header[kFormatVersionsAt] != 2 && header[kFormatVersionsAt + 1] != 2) return ok_status();
    const char rollback[2] = {1, 1};
    if (::pwrite(fd, rollback, sizeof rollback, kFormatVersionsAt) != sizeof rollback) {
        return Error{os::error_text(errno)};
    }
    return ok_status();
}

Result<LiveWrite> write_into_live_database(const fs::path& source, const fs::path& live_path) {
    QV_TRY_ASSIGN(Connection from, waiting(Connection::open_read_only(source.string())));
    QV_TRY_ASSIGN(Connection live, waiting(Connection::open(live_path.string())));
    const LiveDatabaseWrite writing;
    const Status left = leave_wal_mode(live);
    const int rc = left.ok() ? copy_database(live.handle(), from.handle())
                             : sqlite3_extended_errcode(live.handle());
    if (rc == SQLITE_OK) return LiveWrite::written;
    if (is_not_a_database(rc)) return LiveWrite::not_a_database;
    return left.ok() ? Error{sqlite3_errstr(rc)} : Error{left.error()};
}

}  // namespace db
