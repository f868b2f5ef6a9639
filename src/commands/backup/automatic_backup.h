// Automatic backups: a logged run of type "auto" at start when the newest automatic archive is a
// day old or missing, after every closing of the cash register and on demand; each archive also
// copied into a folder that the user chose; the old archives of both places thinned; and what the
// settings view shows of it all.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "commands/backup/backup_settings.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

// A run is due when no automatic archive of the backups folder is younger than this.
inline constexpr auto kAutomaticBackupInterval = std::chrono::hours(24);

// One kept automatic archive. `place` is "local" (the backups folder) or "folder" (the second
// place); `time` is the run's local time in RFC 3339.
struct AutomaticArchive {
    std::string filename;
    std::string filepath;
    std::string place;
    std::string time;
    int64_t size = 0;
};
QV_RECORD(AutomaticArchive, filename, filepath, place, time, size)

// What the settings view shows: the second place, whether a run is going on, the last run, how
// many archives each place keeps (no count when no folder is chosen or it cannot be read) and
// every kept archive, newest first.
struct AutomaticBackup {
    std::optional<std::string> folder;
    bool running = false;
    std::optional<backup_settings::LastRun> last_run;
    int64_t local_count = 0;
    std::optional<int64_t> folder_count;
    std::vector<AutomaticArchive> archives;
};
QV_RECORD(AutomaticBackup, folder, running, last_run, local_count, folder_count, archives)

Result<AutomaticBackup> get_automatic_backup(const app::AppState& state);

// Keeps `folder` (an absolute path to an existing folder other than the backups folder) as the
// second place of the automatic archives.
Result<Nothing> set_automatic_backup_folder(const app::AppState& state, const std::string& folder);

// Whether the start of the program is to run one: no automatic archive of the backups folder is
// dated within the interval before `now`.
bool automatic_backup_due(const app::AppState& state, std::chrono::system_clock::time_point now);

// The wall clock; a test puts its own in place to run at any date.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// One automatic run: refused, as every run, while another runs. The run writes and logs its
// archive; when that succeeded, copies it into the second place (a copy that fails only records
// why) and thins both places; it records its outcome and replies what the settings view shows.
// It asks nothing of the network: being online would change nothing that it does.
Result<AutomaticBackup> run_automatic_backup(const app::AppState& state, const WallClock& now);

}  // namespace commands
