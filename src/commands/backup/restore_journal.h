// The durable record of a restore going live: what is staged where, and what was kept aside. It
// is written before the first live change and removed after the last, so that a restore cut off
// anywhere in between (the process killed, the machine off) is finished at the next start, or
// rolled back when it cannot be finished: the shop is then wholly the old one or wholly the new.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace commands {

namespace restore_journal {

// A database that takes the live one's place. Both files lie in the database's folder.
struct DatabaseStep {
    std::string staged;                   // the new database
    std::optional<std::string> previous;  // the live one's content, when there was one
};

// A photo that takes its file name's place in the media folder, where its files lie.
struct MediaStep {
    std::string staged;
    std::optional<std::string> previous;  // a second name of the file it replaces
    std::string destination;              // the file name in the media folder
};

struct Journal {
    std::optional<DatabaseStep> database;
    std::vector<MediaStep> media;
    // Set once going forward has failed: what was replaced is being put back.
    bool rolling_back = false;
};

// Where the record of a restore into the database at `db_path` lives.
std::filesystem::path record_path(const std::filesystem::path& db_path);

// Writes the record durably (renamed into place, then the folder flushed); the error is the
// system's message.
Status write_record(const std::filesystem::path& db_path, const Journal& journal);

// Removes the record durably: the restore is through (or wholly undone).
void remove_record(const std::filesystem::path& db_path);

// Puts the database file at `source` into the live database at `db_path`: written through SQLite,
// so that other connections see the old or the new content, or the file itself swapped in when
// there is no live database or SQLite cannot write into it. A swapped-in source is gone after.
Status put_database(const std::filesystem::path& source, const std::filesystem::path& db_path);

// Each step of the journal not yet done, in order: the database, then the photos, then the
// previous database becomes the .bak copy. The first failure stops it.
Status roll_forward(const Journal& journal, const std::filesystem::path& db_path,
                    const std::filesystem::path& media_dir);

// Puts back what the journal replaced; best effort.
void roll_back(const Journal& journal, const std::filesystem::path& db_path,
               const std::filesystem::path& media_dir);

// At start, before the staging files are swept away: a restore whose record is there is finished,
// or rolled back when it cannot be (or when it was being rolled back), and the record goes.
void finish_interrupted_restore(const std::filesystem::path& db_path,
                                const std::filesystem::path& media_dir);

// A step boundary of a restore going live: 0 just before its record is written, 1 once it is,
// then one per step done (the database, each photo, the .bak copy), then one once the record is
// removed.
void reached_step(int step);

#ifdef QUIROVANA_FAULT_HOOKS
// Test builds: `hook` hears every step boundary (a test ends the process there, as a kill would).
void set_step_hook(void (*hook)(int step));
#endif

}  // namespace restore_journal

}  // namespace commands
