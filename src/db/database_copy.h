// Whole-database copies through SQLite's backup interface, so that other connections keep their
// locks: the consistent copy that goes into an archive, and the restore into the live file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "db/sqlite.h"

namespace db {

// A consistent copy of a database held in memory.
class DatabaseCopy {
  public:
    // A copy of the database at `db_path`, or nothing when the file is so damaged that SQLite
    // cannot read it as a database. Waits out writers (busy time-out); errors carry SQLite's text.
    static Result<std::optional<DatabaseCopy>> take(const std::filesystem::path& db_path);

    // The copy as the bytes of a database file; valid while the copy lives.
    Result<std::span<const uint8_t>> image() const;

    // Writes the copy into the live database at `live_path`, as a restore writes a new one.
    Status write_into(const std::filesystem::path& live_path) const;

  private:
    Connection copy_;
};

// A consistent copy of the database file's bytes.
Result<std::vector<uint8_t>> snapshot_database(const std::filesystem::path& db_path);

// Marks the database file open at `fd` as one in a rollback-journal mode when its header says
// WAL. SQLite's backup interface copies the header into the live file, which would otherwise open
// in WAL mode from then on. A backup holds no WAL file, so the saved file is already whole.
Status use_rollback_journal(int fd);

enum class LiveWrite { written, not_a_database };

// Copies `source` into the live database at `live_path` (created when missing): other
// connections wait on SQLite's locks (up to the busy time-out) and see the old or the new
// content, never a mix. A live database that an earlier build left in WAL mode goes back to the
// program's rollback journal first. `not_a_database` when the live file is so damaged that SQLite
// cannot write into it; errors carry SQLite's text.
Result<LiveWrite> write_into_live_database(const std::filesystem::path& source,
                                           const std::filesystem::path& live_path);

}  // namespace db
