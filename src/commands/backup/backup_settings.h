// What the automatic backup keeps outside the database, in small files of the data folder, so that
// restoring an archive never changes them: the folder chosen for a second copy of each archive
// (the settings file) and the outcome of the last automatic run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands::backup_settings {

// The settings file's name in the data folder.
inline constexpr const char* kSettingsFile = "settings.json";
// The last automatic run's record in the data folder.
inline constexpr const char* kLastRunFile = "last-automatic-backup.json";

// The folder chosen for the second copy; nothing when none was chosen, or when the settings file
// cannot be read (the copies then stop until a folder is chosen again, and nothing is lost).
std::optional<std::filesystem::path> second_folder(const std::filesystem::path& data_folder);

// Keeps `folder` as the second place in the settings file, replaced whole or not at all.
Status choose_second_folder(const std::filesystem::path& data_folder,
                            const std::filesystem::path& folder);

// The outcome of an automatic run, as the settings view shows it.
struct LastRun {
    std::string time;                      // RFC 3339, local offset
    bool success = false;                  // the archive was written in the backups folder
    std::optional<std::string> filepath;   // that archive
    std::optional<int64_t> size;           // its bytes
    std::optional<std::string> copy_path;  // the copy in the second folder, when one was made
    std::optional<std::string> failure;    // why the run, or its copy, failed
};
QV_RECORD(LastRun, time, success, filepath, size, copy_path, failure)

// The last run recorded; nothing before the first, or when its record cannot be read.
std::optional<LastRun> last_run(const std::filesystem::path& data_folder);

// Records `run` as the last one, replacing the record whole or not at all.
Status record_last_run(const std::filesystem::path& data_folder, const LastRun& run);

}  // namespace commands::backup_settings
