#include "commands/backup_database.h"

#include <unistd.h>

#include <string>

#include "commands/backup_files.h"
#include "common/os.h"
#include "db/db.h"
#include "db/schema_match.h"

namespace fs = std::filesystem;

namespace backup_internal {
namespace {

constexpr const char* kDamagedDatabase =
    "O banco de dados do backup está danificado ou não é um banco de dados SQLite.";
constexpr const char* kForeignDatabase = "O banco de dados do backup não pertence a este programa.";
constexpr const char* kNewerEdition =
    "O backup foi feito por uma versão mais nova do programa. Atualize o programa para "
    "restaurá-lo.";

// The header's file format versions: 1 for a rollback journal, 2 for WAL.
constexpr off_t kFormatVersionsAt = 18;
constexpr char kHeaderMagic[] = "SQLite format 3";

using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// Opens `path`; the error is SQLite's message with the path, as the database layer words it.
Result<Connection> open(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        return Error{std::string(raw ? sqlite3_errmsg(raw) : "out of memory") + ": " +
                     path.string()};
    }
    sqlite3_busy_timeout(db.get(), db::kBusyTimeoutMs);
    return db;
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

// The one text a statement returns (a pragma's answer); the error is SQLite's.
Result<std::string> single_text(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return error_of(db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
    if (sqlite3_step(stmt) != SQLITE_ROW) return error_of(db);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return std::string(text ? text : "");
}

// A live database that an earlier build's restore left in WAL mode goes back to the rollback
// journal that every connection of this program expects; SQLite waits out other connections.
Status leave_wal_mode(sqlite3* live) {
    QV_TRY_ASSIGN(const std::string mode, single_text(live, "PRAGMA journal_mode"));
    if (mode != "wal") return ok_status();
    QV_TRY_ASSIGN(const std::string changed, single_text(live, "PRAGMA journal_mode = DELETE"));
    if (changed != "delete") return Error{sqlite3_errstr(SQLITE_BUSY)};
    return ok_status();
}

}  // namespace

Result<std::optional<DatabaseCopy>> DatabaseCopy::take(const fs::path& db_path) {
    QV_TRY_ASSIGN(Connection source, open(db_path, SQLITE_OPEN_READONLY));
    // A private in-memory database (memdb) whose image can be read without another copy.
    sqlite3* raw_copy = nullptr;
    const int opened =
        sqlite3_open_v2("file:backup-snapshot?vfs=memdb", &raw_copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    DatabaseCopy copy;
    copy.copy_.reset(raw_copy);
    if (opened != SQLITE_OK) return Error{raw_copy ? sqlite3_errmsg(raw_copy) : "out of memory"};
    // The read transaction waits out writers (busy time-out) and pins one consistent state.
    if (sqlite3_exec(source.get(), "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        if (is_not_a_database(sqlite3_extended_errcode(source.get())))
            return std::optional<DatabaseCopy>();
        return error_of(source.get());
    }
    const int copied = copy_database(copy.copy_.get(), source.get());
    if (is_not_a_database(copied)) return std::optional<DatabaseCopy>();
    if (copied != SQLITE_OK) return Error{sqlite3_errstr(copied)};
    if (sqlite3_exec(source.get(), "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return error_of(source.get());
    }
    return std::optional<DatabaseCopy>(std::move(copy));
}

Result<std::span<const uint8_t>> DatabaseCopy::image() const {
    sqlite3_int64 size = 0;
    const unsigned char* image =
        sqlite3_serialize(copy_.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (image == nullptr && size != 0) return error_of(copy_.get());
    return std::span<const uint8_t>(image, static_cast<size_t>(size));
}

Status DatabaseCopy::write_into(const fs::path& live_path) const {
    QV_TRY_ASSIGN(Connection live, open(live_path, SQLITE_OPEN_READWRITE));
    const db::LiveDatabaseWrite writing;
    const int rc = copy_database(live.get(), copy_.get());
    if (rc != SQLITE_OK) return Error{sqlite3_errstr(rc)};
    return ok_status();
}

Result<std::vector<uint8_t>> snapshot_database(const fs::path& db_path) {
    QV_TRY_ASSIGN(const std::optional<DatabaseCopy> copy, DatabaseCopy::take(db_path));
    if (!copy) return Error{sqlite3_errstr(SQLITE_NOTADB)};
    QV_TRY_ASSIGN(const std::span<const uint8_t> image, copy->image());
    return std::vector<uint8_t>(image.begin(), image.end());
}

Status check_restorable_database(const fs::path& path) {
    auto db = db::Connection::open_read_only(path.string());
    if (!db.ok()) return Error{kDamagedDatabase};
    const auto integrity = db::query_all<std::string>(*db, "PRAGMA integrity_check",
                                                      [](db::Statement& s) { return s.text(0); });
    if (!integrity.ok() || *integrity != std::vector<std::string>{"ok"}) {
        return Error{kDamagedDatabase};
    }
    const auto match = db::match_schema(*db);
    if (!match.ok()) return Error{kDamagedDatabase};
    switch (*match) {
        case db::SchemaMatch::own:
            return ok_status();
        case db::SchemaMatch::newer_edition:
            return Error{kNewerEdition};
        case db::SchemaMatch::foreign:
            break;
    }
    return Error{kForeignDatabase};
}

Status use_rollback_journal(int fd) {
    char header[20];
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    if (n < 0) return Error{backup_files::system_text(errno)};
    // Anything else is not a database, which the check that follows refuses.
    if (n != sizeof header || std::string_view(header, sizeof kHeaderMagic) !=
                                  std::string_view(kHeaderMagic, sizeof kHeaderMagic)) {
        return ok_status();
    }
    if (header[kFormatVersionsAt] != 2 && header[kFormatVersionsAt + 1] != 2) return ok_status();
    const char rollback[2] = {1, 1};
    if (::pwrite(fd, rollback, sizeof rollback, kFormatVersionsAt) != sizeof rollback) {
        return Error{backup_files::system_text(errno)};
    }
    return ok_status();
}

Result<LiveWrite> write_into_live_database(const fs::path& source, const fs::path& live_path) {
    QV_TRY_ASSIGN(Connection from, open(source, SQLITE_OPEN_READONLY));
    QV_TRY_ASSIGN(Connection live, open(live_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    const db::LiveDatabaseWrite writing;
    const Status left = leave_wal_mode(live.get());
    const int rc =
        left.ok() ? copy_database(live.get(), from.get()) : sqlite3_extended_errcode(live.get());
    if (rc == SQLITE_OK) return LiveWrite::written;
    if (is_not_a_database(rc)) return LiveWrite::not_a_database;
    return left.ok() ? Error{sqlite3_errstr(rc)} : Error{left.error()};
}

void keep_previous_database(const DatabaseCopy& previous, const fs::path& bak_path) {
    const auto image = previous.image();
    if (!image.ok()) return;
    auto copy = backup_files::StagingFile::create_beside(bak_path);
    if (!copy.ok()) return;
    if (!os::write_all(copy->fd(), image->data(), image->size()).ok()) return;
    if (copy->sync_and_close().ok()) (void)copy->rename_to(bak_path);
}

}  // namespace backup_internal
