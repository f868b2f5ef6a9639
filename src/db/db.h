// The shop database: connections, migrations, ids and time stamps shared by every command.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "db/sqlite.h"

namespace db {

// One numbered migration: its script of statements, run in order in one transaction. A shipped
// script never changes: the database stores the text of the tables it creates as written.
struct Migration {
    std::string_view sql;
    int version;
};

// Every migration in version order, 1 to the newest, from src/db/migrations/.
const std::vector<Migration>& migrations();

// The newest migration's version: the schema this program writes.
int newest_version();

// How long a connection waits for another one's lock before it gives up with "database is locked".
inline constexpr int kBusyTimeoutMs = 5000;

// Opens a connection for one command: read-write, create, URI names, busy wait kBusyTimeoutMs
// (see LiveDatabaseWrite), foreign keys on.
Result<Connection> open_connection(const std::string& db_path);

// Marks, while it lives, this process writing a whole database into the live file (a restore).
// A connection of open_connection that finds the file locked meanwhile waits for the write to
// end and is woken as soon as it does; its busy time-out counts only the waiting outside such
// writes. A sleeping wait would often miss the moment the lock comes free.
class LiveDatabaseWrite {
  public:
    LiveDatabaseWrite();
    ~LiveDatabaseWrite();
    LiveDatabaseWrite(const LiveDatabaseWrite&) = delete;
    LiveDatabaseWrite& operator=(const LiveDatabaseWrite&) = delete;
};

// Creates the folder that holds the database file when missing; the error is the system's
// message. The start-up step treats it as a failure of the data folder.
Status create_db_folder(const std::string& db_path);

// Creates the database folder and file when missing and applies every migration not yet recorded.
Status init_db(const std::string& db_path);

// Creates schema_migrations when missing, then applies in table order every migration up to
// `last_version` that it does not record; `applied` (when set) hears each version once committed.
Status migrate(Connection& conn, int last_version, const std::function<void(int)>& applied);

// The name of the user with this id, for labels; nothing when there is no such user or its name
// cannot be read.
std::optional<std::string> user_name(Connection& conn, const std::string& user_id);

// The display text of a database error (errors here already carry their final text).
inline const std::string& db_error_text(const Error& error) {
    return error.text;
}

// A new random UUID version 4, 36 lower-case characters.
std::string new_id();

// The current local date-time as RFC 3339 with +HH:MM offset and 0/3/6/9 fraction digits.
std::string now_rfc3339();
// The same text for a given instant (seconds and nanoseconds since the epoch), in local time.
std::string format_rfc3339(std::time_t seconds, long nanoseconds);

}  // namespace db
