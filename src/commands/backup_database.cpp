#include "commands/backup_database.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "commands/backup_files.h"
#include "common/os.h"
#include "db/db.h"

namespace fs = std::filesystem;

namespace backup_internal {
namespace {

constexpr const char* kDamagedDatabase =
    "O banco de dados do backup está danificado ou não é um banco de dados SQLite.";
constexpr const char* kForeignDatabase = "O banco de dados do backup não pertence a este programa.";

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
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

// The first column of a statement's rows as texts; the error is SQLite's.
Result<std::vector<std::string>> column_texts(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return error_of(db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) return error_of(db);
    return rows;
}

}  // namespace

Result<std::vector<uint8_t>> snapshot_database(const fs::path& db_path) {
    QV_TRY_ASSIGN(Connection source, open(db_path, SQLITE_OPEN_READONLY));
    // A private in-memory database (memdb) whose image can be read without another copy.
    sqlite3* raw_copy = nullptr;
    const int opened =
        sqlite3_open_v2("file:backup-snapshot?vfs=memdb", &raw_copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    Connection copy(raw_copy);
    if (opened != SQLITE_OK) return Error{raw_copy ? sqlite3_errmsg(raw_copy) : "out of memory"};
    // The read transaction waits out writers (busy time-out) and pins one consistent state.
    if (sqlite3_exec(source.get(), "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return error_of(source.get());
    }
    const int copied = copy_database(copy.get(), source.get());
    if (copied != SQLITE_OK) return Error{sqlite3_errstr(copied)};
    if (sqlite3_exec(source.get(), "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return error_of(source.get());
    }
    source.reset();

    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(copy.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    const bool borrowed = image != nullptr;
    if (!borrowed) image = sqlite3_serialize(copy.get(), "main", &size, 0);
    if (image == nullptr && size != 0) return error_of(copy.get());
    std::vector<uint8_t> bytes(image, image + size);
    if (!borrowed) sqlite3_free(image);
    return bytes;
}

Status check_restorable_database(const fs::path& path) {
    auto db = open(path, SQLITE_OPEN_READONLY);
    if (!db.ok()) return Error{kDamagedDatabase};
    const auto integrity = column_texts(db->get(), "PRAGMA integrity_check");
    if (!integrity.ok() || *integrity != std::vector<std::string>{"ok"}) {
        return Error{kDamagedDatabase};
    }
    const auto migrations =
        column_texts(db->get(),
                     "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = "
                     "'schema_migrations'");
    if (!migrations.ok()) return Error{kDamagedDatabase};
    if (migrations->empty()) return Error{kForeignDatabase};
    return ok_status();
}

Result<LiveWrite> write_into_live_database(const fs::path& source, const fs::path& live_path) {
    QV_TRY_ASSIGN(Connection from, open(source, SQLITE_OPEN_READONLY));
    QV_TRY_ASSIGN(Connection live, open(live_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    const int rc = copy_database(live.get(), from.get());
    if (rc == SQLITE_OK) return LiveWrite::written;
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT) {
        return LiveWrite::not_a_database;
    }
    return Error{sqlite3_errstr(rc)};
}

void keep_previous_database(const fs::path& live_path, const fs::path& bak_path) {
    auto bytes = snapshot_database(live_path);
    // A file SQLite cannot read is still worth keeping as it is.
    if (!bytes.ok()) bytes = backup_files::read_whole_file(live_path);
    if (!bytes.ok()) return;
    auto copy = backup_files::StagingFile::create_beside(bak_path);
    if (!copy.ok()) return;
    if (!os::write_all(copy->fd(), bytes->data(), bytes->size()).ok()) return;
    if (copy->sync_and_close().ok()) (void)copy->rename_to(bak_path);
}

}  // namespace backup_internal
