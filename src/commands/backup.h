// Backups: the archive of the database and the photos, its restore, and the logged backup run.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/deferred.h"
#include "common/json.h"
#include "common/result.h"

struct BackupResult {
    bool success = false;
    std::string filename;
    std::string filepath;
    bool online_synced = false;
    std::string provider;
    std::string timestamp;
    std::optional<std::string> error_msg;
};
void to_json(Json& j, const BackupResult& result);

// Writes the archive (database snapshot first, then every regular file directly in the media
// folder) to a temporary file beside `archive_path` and renames it over that path when complete.
Status create_backup_zip(const std::filesystem::path& db_path,
                         const std::filesystem::path& media_dir,
                         const std::filesystem::path& archive_path);

// Records a run in backup_logs; every failure is swallowed.
void log_backup(const std::filesystem::path& db_path, const BackupResult& result,
                const std::string& backup_type);

Result<std::string> export_backup_to_path(const AppState& state, const std::string& target_path);

// Extracts and checks every taken entry first; only then moves them into place, the database
// last, so a bad archive changes nothing.
Result<std::string> import_backup_from_path(const AppState& state, const std::string& zip_path);

// Finishes after the connectivity probe (and the wait that follows an answer).
Deferred<BackupResult> perform_backup(const AppState& state, const std::string& backup_type,
                                      const std::string& provider);

namespace backup_internal {

struct RunSettings {
    std::string probe_url;
    std::chrono::milliseconds probe_timeout;
    std::chrono::milliseconds online_wait;
};

// The settings of config/network.h.
RunSettings default_run_settings();

Deferred<BackupResult> perform_backup_with(const AppState& state, std::string backup_type,
                                           std::string provider, RunSettings settings);

// Calls `done` with true when any HTTP response arrives from `url` within `timeout`. The
// transfer advances in short non-blocking steps on the runtime's timer.
void probe_connectivity(const std::string& url, std::chrono::milliseconds timeout,
                        std::function<void(bool)> done);

// A consistent copy of the database file's bytes, taken through SQLite's backup interface.
Result<std::vector<uint8_t>> snapshot_database(const std::filesystem::path& db_path);

}  // namespace backup_internal
