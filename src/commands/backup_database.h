// The database side of the backups, all through SQLite so that other connections keep their
// locks: the consistent copy that goes into an archive, the check of a restored copy, and the
// restore into the live file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.h"

namespace backup_internal {

// A consistent copy of the database file's bytes, taken through SQLite's backup interface.
Result<std::vector<uint8_t>> snapshot_database(const std::filesystem::path& db_path);

// Refuses a file that is not an intact database of this program (integrity check "ok" and a
// migrations table); an older one, with fewer migrations, passes.
Status check_restorable_database(const std::filesystem::path& path);

enum class LiveWrite { written, not_a_database };

// Copies `source` into the live database at `live_path` (created when missing) through SQLite's
// backup interface: other connections wait on SQLite's locks (up to the busy time-out) and see
// the old or the new content, never a mix. `not_a_database` when the live file is so damaged
// that SQLite cannot write into it; errors carry SQLite's text.
Result<LiveWrite> write_into_live_database(const std::filesystem::path& source,
                                           const std::filesystem::path& live_path);

// Puts the live database's current content at `bak_path` (replacing an earlier copy); failures
// are ignored, as the copy is only a courtesy.
void keep_previous_database(const std::filesystem::path& live_path,
                            const std::filesystem::path& bak_path);

}  // namespace backup_internal
