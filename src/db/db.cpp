/*
 * Opens the commands' connections, brings the database's schema up to date and makes ids and time
 * stamps. init_db creates the folder, opens a connection and passes it to migrate, which commits
 * each missing migration together with its version number. Connections opened here share a
 * process-wide count of whole-database writes: LiveDatabaseWrite raises and lowers it, and
 * wait_on_busy sleeps until it is zero before it goes back to timed waits.
 */
#include "db/db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "common/os.h"
#include "common/text.h"
#include "db/migration_scripts.h"

namespace db {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> table = [] {
        std::vector<Migration> numbered;
        // A script's version is its position plus one, so a new script can only go at the end. One
        // put in the middle would renumber those after it, and migrate would skip or repeat
        // scripts on existing databases.
        for (const std::string_view script : migration_scripts()) {
            numbered.push_back({script, static_cast<int>(numbered.size()) + 1});
        }
        return numbered;
    }();
    return table;
}

namespace {

struct LiveWrites {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

LiveWrites& live_writes() {
    static LiveWrites writes;
    return writes;
}

// SQLite's own busy wait (sleeps growing to 100 ms, kBusyTimeoutMs of them in all), except while
// this process writes a whole database into the live file: then it waits for that write's end.
int wait_on_busy(void*, int attempts) {
    static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    // SQLite passes 0 on the first call for a lock, which starts a fresh time budget for this
    // thread.
    thread_local int slept_ms = 0;
    if (attempts == 0) slept_ms = 0;
    {
        LiveWrites& writes = live_writes();
        std::unique_lock lock(writes.mutex);
        if (writes.running > 0) {
            // The wait releases the mutex, so the writer can lower the count. Returning 1 makes
            // SQLite try the lock again, and slept_ms stays as it was.
            writes.ended.wait(lock, [&] { return writes.running == 0; });
            return 1;
        }
    }
    if (slept_ms >= kBusyTimeoutMs) return 0;
    const int step = kDelaysMs[std::min<size_t>(attempts, std::size(kDelaysMs) - 1)];
    // The last sleep is cut to what is left: the twelve steps add up to 328 ms, 46 more of 100 ms
    // make 4928, and the next lasts 72 ms.
    const int delay = std::min(step, kBusyTimeoutMs - slept_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    slept_ms += delay;
    return 1;
}

}  // namespace

LiveDatabaseWrite::LiveDatabaseWrite() {
    LiveWrites& writes = live_writes();
    std::lock_guard lock(writes.mutex);
    ++writes.running;
}

LiveDatabaseWrite::~LiveDatabaseWrite() {
    LiveWrites& writes = live_writes();
    {
        std::lock_guard lock(writes.mutex);
        --writes.running;
    }
    writes.ended.notify_all();
}

Result<Connection> open_connection(const std::string& db_path) {
    QV_TRY_ASSIGN(Connection conn, Connection::open(db_path));
    if (const int rc = sqlite3_busy_handler(conn.handle(), wait_on_busy, nullptr); rc != SQLITE_OK)
        return Error{sqlite3_errstr(rc)};
    // SQLite keeps this setting per connection, so it has to be repeated on each one opened.
    QV_TRY(conn.execute("PRAGMA foreign_keys = ON;"));
    return conn;
}

namespace {

// Applies one migration inside its own transaction; any failure rolls the whole of it back.
Status apply_migration(Connection& conn, const Migration& migration) {
    QV_TRY(conn.execute("BEGIN DEFERRED"));
    auto body = [&]() -> Status {
        QV_TRY(conn.execute_script(migration.sql));
        // Inside the transaction, so a script's changes and its version number are committed
        // together or not at all.
        QV_TRY(conn.run("INSERT INTO schema_migrations (version) VALUES (?)",
                        static_cast<int64_t>(migration.version)));
        return conn.execute("COMMIT");
    };
    Status status = body();
    // Covers a failed COMMIT too; the rollback's own result is dropped so that the first error is
    // the one returned.
    if (!status.ok()) (void)conn.execute("ROLLBACK");
    return status;
}

}  // namespace

int newest_version() {
    return migrations().back().version;
}

Status migrate(Connection& conn, int last_version, const std::function<void(int)>& applied) {
    QV_TRY(
        conn.execute("CREATE TABLE IF NOT EXISTS schema_migrations ("
                     " version INTEGER PRIMARY KEY,"
                     " applied_at DATETIME DEFAULT CURRENT_TIMESTAMP)"));

    QV_TRY_ASSIGN(std::vector<int32_t> applied_rows,
                  query_all<int32_t>(conn, "SELECT version FROM schema_migrations",
                                     [](Statement& s) { return s.int32(0); }));
    const std::set<int32_t> recorded(applied_rows.begin(), applied_rows.end());

    for (const Migration& migration : migrations()) {
        // Membership decides, not the highest number: with 1 and 3 recorded and last_version 4,
        // versions 2 and 4 are applied.
        if (migration.version > last_version || recorded.count(migration.version)) continue;
        QV_TRY(apply_migration(conn, migration));
        if (applied) applied(migration.version);
    }
    return ok_status();
}

Status create_db_folder(const std::string& db_path) {
    const std::filesystem::path parent = std::filesystem::path(db_path).parent_path();
    if (parent.empty()) return ok_status();
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return Error{ec.message()};
    return ok_status();
}

Status init_db(const std::string& db_path) {
    QV_TRY(create_db_folder(db_path));
    QV_TRY_ASSIGN(Connection conn, open_connection(db_path));
    QV_TRY(migrate(conn, newest_version(), [](int version) {
        std::cout << "Migration version " << version << " applied successfully." << std::endl;
    }));
    std::cout << "Database initialized successfully at " << text::quoted_literal(db_path)
              << std::endl;
    return ok_status();
}

std::optional<std::string> user_name(Connection& conn, const std::string& user_id) {
    auto name = query_one<std::string>(
        conn, "SELECT name FROM users WHERE id = ?", [](Statement& s) { return s.text(0); },
        user_id);
    if (!name.ok()) return std::nullopt;
    return std::move(name).value();
}

std::string new_id() {
    uint8_t b[16];
    os::random_bytes(b);
    // The high half of byte 6 becomes 4, the version (0xAB gives 0x4B), and the top two bits of
    // byte 8 become 10, the variant (0xFF gives 0xBF).
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

std::string format_rfc3339(std::time_t seconds, long nanoseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    std::string out(buf, n);
    // Takes the shortest of 3, 6 or 9 digits that loses nothing: 120000000 gives .120, 120000
    // gives .000120 and 1500 gives .000001500; zero gives no fraction.
    if (nanoseconds != 0) {
        if (nanoseconds % 1000000 == 0)
            std::snprintf(buf, sizeof buf, ".%03ld", nanoseconds / 1000000);
        else if (nanoseconds % 1000 == 0)
            std::snprintf(buf, sizeof buf, ".%06ld", nanoseconds / 1000);
        else
            std::snprintf(buf, sizeof buf, ".%09ld", nanoseconds);
        out += buf;
    }
    long offset = local.tm_gmtoff;
    const char sign = offset < 0 ? '-' : '+';
    // Without the sign, both parts of the offset come out positive: -12600 seconds gives -03:30.
    if (offset < 0) offset = -offset;
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
    return out + buf;
}

std::string now_rfc3339() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return format_rfc3339(ts.tv_sec, ts.tv_nsec);
}

}  // namespace db
