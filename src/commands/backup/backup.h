// Backups: the archive of the database and the photos, its restore, and the logged backup run.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "common/deferred.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

struct BackupResult {
    bool success = false;
    std::string filename;
    std::string filepath;
    bool online_synced = false;
    std::string provider;
    std::string timestamp;
    std::optional<std::string> error_msg;
};
QV_RECORD(BackupResult, success, filename, filepath, online_synced, provider, timestamp,
          error_msg)

// The connectivity probe of a backup run: where it asks, how long it may take, and how long the
// run waits after an answer. The caller supplies them from its configuration.
struct RunSettings {
    std::string probe_url;
    std::chrono::milliseconds probe_timeout;
    std::chrono::milliseconds online_wait;
};

// Writes the archive (database snapshot first, then every regular file directly in the media
// folder, then `comment` as the archive's comment) to a staging file beside `archive_path` and
// renames it over that path when complete. A link at `archive_path` is written through to the
// regular file it names.
Status create_backup_zip(const std::filesystem::path& db_path,
                         const std::filesystem::path& media_dir,
                         const std::filesystem::path& archive_path,
                         std::string_view comment = {});

// Records a run in backup_logs; every failure is swallowed.
void log_backup(const std::filesystem::path& db_path, const BackupResult& result,
                const std::string& backup_type);

Result<std::string> export_backup_to_path(const app::AppState& state,
                                          const std::string& target_path);

// Checks the whole archive and extracts every taken entry first (an archive taking nothing is
// refused), bringing an older database up to the newest version; only then puts them in place
// under a record of the restore, the database first, so that a bad archive, or a failure while
// they go in, changes nothing, and a kill midway is finished at the next start.
Result<std::string> import_backup_from_path(const app::AppState& state,
                                            const std::string& zip_path);

// Finishes after the connectivity probe (and the wait that follows an answer).
Deferred<BackupResult> perform_backup(const app::AppState& state, const std::string& backup_type,
                                      const std::string& provider, RunSettings settings);

// A run's time as its result and its log give it: RFC 3339, local time.
std::string run_time_text(std::chrono::system_clock::time_point time);

// The running-backup flag as a run takes it: nothing when it is taken, else the refusal.
std::optional<Error> claim_backup_run(const app::AppState& state);
// Clears the flag at the end of a run.
void release_backup_run(const app::AppState& state);

// The archive of a run whose flag the caller holds, named after the run's `time`, in the backups
// folder (created when missing); the automatic runs' archives are marked as theirs. The result is
// neither probed nor logged: `success` tells whether the archive was written, `error_msg` why not.
// The error (the backups folder cannot be created) means that nothing was written.
Result<BackupResult> write_run_archive(const app::AppState& state, const std::string& backup_type,
                                       const std::string& provider,
                                       std::chrono::system_clock::time_point time);

// Removes the staging files that an export, a restore or a run cut off midway left in the
// data folder, the media folder and the backups folder, and beside the targets of exports
// recorded in the data folder. Run at start, before any command.
void remove_backup_leftovers(const std::filesystem::path& db_path,
                             const std::filesystem::path& media_dir,
                             const std::filesystem::path& backup_dir);

}  // namespace commands
