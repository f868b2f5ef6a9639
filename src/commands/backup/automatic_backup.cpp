/*
 * Makes one automatic backup and reports the state of such backups to the settings view. A run
 * claims the shared run flag, writes the archive, logs it, copies it to the second folder if one
 * is set, thins old archives, records the outcome and releases the flag. The view is then rebuilt
 * from the stored settings and the archives found in both folders, so no list of archives is held
 * in memory. The check for a due run also reads the folder, not the recorded outcome.
 */
#include "commands/backup/automatic_backup.h"

#include <algorithm>
#include <system_error>

#include "commands/backup/backup.h"
#include "commands/backup/backup_archives.h"
#include "commands/backup/backup_files.h"

namespace commands {

namespace fs = std::filesystem;
using backup_archives::kAutomaticType;

namespace {

// Same text as kLocalPlace but a separate use: this one goes to the archive writer, while the two
// places label entries for the view.
constexpr const char* kProvider = "local";
constexpr const char* kLocalPlace = "local";
constexpr const char* kFolderPlace = "folder";

fs::path data_folder(const app::AppState& state) {
    return backup_files::folder_of(state.db_path);
}

// Reading the flag can throw std::system_error; that counts as not running, so the view still
// loads.
bool run_in_progress(const app::AppState& state) {
    try {
        return state.backup_running.get();
    } catch (const std::system_error&) {
        return false;
    }
}

using DatedArchive = std::pair<backup_archives::TimePoint, AutomaticArchive>;

// Pairs each entry with its time point because the entry itself holds the time only as text, and
// the sort needs the real value.
void add_archives(const std::vector<backup_archives::Archive>& found, const char* place,
                  std::vector<DatedArchive>& out) {
    for (const backup_archives::Archive& archive : found) {
        out.emplace_back(archive.time, AutomaticArchive{archive.path.filename().string(),
                                                        archive.path.string(), place,
                                                        run_time_text(archive.time),
                                                        static_cast<int64_t>(archive.size)});
    }
}

// After the archive of an automatic run: its log, then, when it was written, its copy into the
// second place and the thinning of the places that hold it. A run that wrote no archive deletes
// nothing.
backup_settings::LastRun finish_archive(const app::AppState& state,
                                        const Result<BackupResult>& outcome,
                                        std::chrono::system_clock::time_point now) {
    backup_settings::LastRun run;
    // Without a BackupResult there is nothing to log and no timestamp, so the time comes from
    // `now`.
    if (!outcome.ok()) {
        run.time = run_time_text(now);
        run.failure = outcome.error();
        return run;
    }
    // Logged before success is checked, so a failed run that produced a result also gets its log
    // entry.
    log_backup(state.db_path, *outcome, kAutomaticType);
    run.time = outcome->timestamp;
    run.success = outcome->success;
    if (!outcome->success) {
        run.failure = outcome->error_msg;
        return run;
    }
    const fs::path archive = state.backup_dir / outcome->filename;
    run.filepath = archive.string();
    std::error_code ec;
    const auto size = fs::file_size(archive, ec);
    if (!ec) run.size = static_cast<int64_t>(size);

    if (const auto folder = backup_settings::second_folder(data_folder(state))) {
        const Status copied = backup_archives::copy_into(archive, *folder, data_folder(state));
        if (copied.ok()) {
            run.copy_path = (*folder / archive.filename()).string();
            backup_archives::thin(*folder, now);
        } else {
            // `success` stays true here: the local archive exists, so a failure text alone doesn't
            // mean that the run failed.
            run.failure = copied.error();
        }
    }
    // Runs even when the copy failed, whereas the second folder is thinned only after it has
    // received the new archive.
    backup_archives::thin(state.backup_dir, now);
    return run;
}

}  // namespace

Result<AutomaticBackup> get_automatic_backup(const app::AppState& state) {
    AutomaticBackup backup;
    backup.running = run_in_progress(state);
    backup.last_run = backup_settings::last_run(data_folder(state));
    std::vector<DatedArchive> dated;
    // A backups folder that cannot be listed keeps no archive the view could offer.
    const auto local = backup_archives::automatic_archives(state.backup_dir);
    if (local.ok()) {
        backup.local_count = static_cast<int64_t>(local->size());
        add_archives(*local, kLocalPlace, dated);
    }
    if (const auto folder = backup_settings::second_folder(data_folder(state))) {
        // Set before the folder is listed, so an unreadable folder still shows its path, with no
        // count.
        backup.folder = folder->string();
        const auto copies = backup_archives::automatic_archives(*folder);
        if (copies.ok()) {
            backup.folder_count = static_cast<int64_t>(copies->size());
            add_archives(*copies, kFolderPlace, dated);
        }
    }
    // Newest first; on a tie (an archive and its copy) the backups folder's first.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const DatedArchive& a, const DatedArchive& b) { return a.first > b.first; });
    for (DatedArchive& archive : dated) backup.archives.push_back(std::move(archive.second));
    return backup;
}

Result<Nothing> set_automatic_backup_folder(const app::AppState& state, const std::string& folder) {
    const fs::path chosen(folder);
    // Also refuses an empty string, which is not an absolute path.
    if (!chosen.is_absolute()) return Error{"Escolha a pasta de backup pelo botão \"Escolher pasta\"."};
    std::error_code ec;
    if (!fs::is_directory(chosen, ec)) {
        return Error{"A pasta escolhida não foi encontrada: " + folder};
    }
    // Compares the folders themselves, not their spelling, so another path to the backups folder
    // is caught too. An error yields false and lets the choice through.
    if (fs::equivalent(chosen, state.backup_dir, ec)) {
        return Error{
            "Esta já é a pasta de backups do programa. Escolha outra pasta, de preferência em um "
            "pendrive ou em outro disco."};
    }
    const Status kept = backup_settings::choose_second_folder(data_folder(state), chosen);
    if (!kept.ok()) return Error{"Não foi possível salvar a pasta escolhida: " + kept.error()};
    return Nothing{};
}

bool automatic_backup_due(const app::AppState& state, std::chrono::system_clock::time_point now) {
    const auto archives = backup_archives::automatic_archives(state.backup_dir);
    // An unreadable folder counts as due, as does an empty one, for which none_of is true.
    if (!archives.ok()) return true;
    return std::none_of(archives->begin(), archives->end(),
                        [&](const backup_archives::Archive& archive) {
                            // With `now` at Tuesday 10:00, an archive from Monday 10:01 blocks a
                            // run, but one from Monday 10:00 exactly doesn't. Archives dated after
                            // `now` are ignored, so a clock that was set back can't hold off runs.
                            return archive.time > now - kAutomaticBackupInterval &&
                                   archive.time <= now;
                        });
}

Result<AutomaticBackup> run_automatic_backup(const app::AppState& state, const WallClock& now) {
    // From here on the claim is held, so any return added before the release must release it too.
    if (auto refused = claim_backup_run(state)) return std::move(*refused);
    const Result<BackupResult> written = write_run_archive(state, kAutomaticType, kProvider, now());
    // The clock is read again after writing, so thinning and the time of a run without a result
    // use the later moment.
    const backup_settings::LastRun run = finish_archive(state, written, now());
    // The record is what the view shows; a record that cannot be written loses only that, never
    // an archive.
    (void)backup_settings::record_last_run(data_folder(state), run);
    // Released after the record is written, so runs can't overlap in it, and before the view is
    // built, which would otherwise show this run as still going on.
    release_backup_run(state);
    return get_automatic_backup(state);
}

}  // namespace commands
