// The archives that backup runs leave in a folder: their names, which carry the run's local time;
// the mark that tells the automatic runs' archives from every other file (an export may bear any
// name); their copy into a second folder; and their thinning as they age.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace commands::backup_archives {

using TimePoint = std::chrono::system_clock::time_point;

// The backup type of automatic runs, as the backup log's check allows it.
inline constexpr const char* kAutomaticType = "auto";

// The archive comment of an automatic run's archive. Only archives carrying it are ever deleted.
inline constexpr std::string_view kAutomaticMark = "Quirovana - backup automatico";

// "backup_quirovana_" + the local time as "%Y%m%d_%H%M%S" + ".zip".
std::string archive_name(TimePoint time);

// The local time that a name of archive_name's form carries; nothing for any other name.
std::optional<TimePoint> time_in_name(std::string_view name);

struct Archive {
    std::filesystem::path path;
    TimePoint time;
    uint64_t size = 0;
};

// The automatic archives directly in `folder` (regular files, named as runs name them, marked),
// newest first. The error is the system's message for a folder that cannot be listed.
Result<std::vector<Archive>> automatic_archives(const std::filesystem::path& folder);

// Deletes the automatic archives of `folder` that the thinning rule does not keep at `now`.
// A file that cannot be deleted stays; nothing else in the folder is looked at.
void thin(const std::filesystem::path& folder, TimePoint now);

// Copies `archive` into `folder` under its own name, written beside its place and renamed into
// it, so that the name only ever holds a whole archive; the staging file is recorded in
// `record_folder` for the start-up step to remove if the program dies meanwhile. The error says
// why, the folder named in it.
Status copy_into(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 const std::filesystem::path& record_folder);

}  // namespace commands::backup_archives
