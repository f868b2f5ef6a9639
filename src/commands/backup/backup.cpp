// The backup archive (export and the logged run). The restore, the room it checks, the probe
// and the staging files each have a file of their own beside this one.
#include "commands/backup/backup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "archive/zip_writer.h"
#include "commands/backup/backup_archives.h"
#include "commands/backup/backup_files.h"
#include "commands/backup/backup_probe.h"
#include "common/text.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "runtime/runtime.h"

namespace commands {

namespace fs = std::filesystem;
using backup_files::kMediaPrefix;
using backup_files::something_exists;
using backup_files::StagingFile;

namespace {

constexpr const char* kCreateZipFailed = "Falha ao criar arquivo ZIP: ";
constexpr const char* kFinishZipFailed = "Falha ao concluir arquivo ZIP: ";
constexpr const char* kTargetNotRegular = "o destino existe e não é um arquivo comum.";
constexpr const char* kLockError = "Erro de lock do backup";
constexpr const char* kAlreadyRunning = "Já existe um backup em execução no momento.";
constexpr const char* kOffline = "Local OK. Offline (sem conexão para sincronizar online).";

// Every regular file directly inside the media folder, in listing order; the staging files of a
// restore or export running meanwhile are not part of the shop's data.
Status add_media_entries(const fs::path& media_dir, std::vector<archive::EntrySource>& entries) {
    std::error_code ec;
    fs::directory_iterator it(media_dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        const fs::file_status status = it->symlink_status(status_ec);
        if (status_ec || !fs::is_regular_file(status)) continue;
        const std::string name = it->path().filename().string();
        if (backup_files::is_staging_name(name)) continue;
        if (!text::is_valid_utf8(name)) {
            return Error{"Nome de arquivo da pasta de mídias não é texto Unicode válido"};
        }
        entries.push_back({kMediaPrefix + name,
                           [path = it->path()] { return backup_files::read_whole_file(path); }});
    }
    if (ec) return Error{ec.message()};
    return ok_status();
}

// Where the archive really goes: the path itself when nothing or a regular file is there (a
// folder fails later with the system's text, as creating the file would), the regular file a
// link names, and a refusal for anything else (a FIFO, a device, a link to no regular file),
// which a rename would otherwise replace by a regular file.
Result<fs::path> archive_destination(const fs::path& archive_path) {
    struct stat here {};
    if (::lstat(archive_path.c_str(), &here) != 0) return archive_path;
    if (S_ISREG(here.st_mode) || S_ISDIR(here.st_mode)) return archive_path;
    struct stat named {};
    if (S_ISLNK(here.st_mode) && ::stat(archive_path.c_str(), &named) == 0 &&
        S_ISREG(named.st_mode)) {
        std::error_code ec;
        fs::path resolved = fs::canonical(archive_path, ec);
        if (ec) return Error{kCreateZipFailed + ec.message()};
        return resolved;
    }
    return Error{std::string(kCreateZipFailed) + kTargetNotRegular};
}

}  // namespace

std::string run_time_text(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return db::format_rfc3339(static_cast<std::time_t>(seconds.count()),
                              static_cast<long>(nanoseconds.count()));
}

Status create_backup_zip(const fs::path& db_path, const fs::path& media_dir,
                         const fs::path& archive_path, std::string_view comment) {
    QV_TRY_ASSIGN(const fs::path destination, archive_destination(archive_path));
    // Recorded in the data folder: a staging file beside a target of the user's choosing is
    // nowhere the start-up step looks.
    auto created = StagingFile::create_beside(destination, backup_files::folder_of(db_path));
    if (!created.ok()) return Error{kCreateZipFailed + created.error()};
    StagingFile file = std::move(created).value();

    std::vector<archive::EntrySource> entries;
    if (something_exists(db_path)) {
        entries.push_back({"quirovana.db", [db_path] { return db::snapshot_database(db_path); }});
    }
    if (something_exists(media_dir)) QV_TRY(add_media_entries(media_dir, entries));

    const auto failure = archive::write_zip(file.fd(), entries, runtime::worker_count(), comment);
    if (failure) {
        if (failure->stage == archive::ZipStage::central_directory) {
            return Error{kFinishZipFailed + failure->message};
        }
        return Error{failure->message};
    }
    const Status finished = file.sync_and_close();
    if (!finished.ok()) return Error{kFinishZipFailed + finished.error()};
    const Status placed = file.rename_to(destination);
    if (!placed.ok()) return Error{kCreateZipFailed + placed.error()};
    backup_files::sync_folder(backup_files::folder_of(destination));
    return ok_status();
}

void log_backup(const fs::path& db_path, const BackupResult& result,
                const std::string& backup_type) {
    auto conn = db::open_connection(db_path.string());
    if (!conn.ok()) return;
    // CHECK violations, a locked database and every other failure leave no row, nothing more.
    (void)conn->run(
        "INSERT INTO backup_logs (id, backup_time, status, backup_type, file_path, provider, "
        "error_message) VALUES (?, ?, ?, ?, ?, ?, ?)",
        db::new_id(), result.timestamp, result.success ? "success" : "failed", backup_type,
        result.filepath, result.provider, result.error_msg);
}

Result<std::string> export_backup_to_path(const app::AppState& state,
                                          const std::string& target_path) {
    const fs::path target(target_path);
    const fs::path parent = target.parent_path();
    if (!parent.empty() && !something_exists(parent)) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return Error{ec.message()};
    }
    QV_TRY(create_backup_zip(state.db_path, state.media_dir, target));
    return target_path;
}

std::optional<Error> claim_backup_run(const app::AppState& state) {
    try {
        if (!state.backup_running.try_set()) return Error{kAlreadyRunning};
    } catch (const std::system_error&) {
        return Error{kLockError};
    }
    return std::nullopt;
}

void release_backup_run(const app::AppState& state) {
    try {
        state.backup_running.clear();
    } catch (const std::system_error&) {
        // A lock that cannot be taken leaves nothing else to do.
    }
}

Result<BackupResult> write_run_archive(const app::AppState& state, const std::string& backup_type,
                                       const std::string& provider,
                                       std::chrono::system_clock::time_point time) {
    if (!something_exists(state.backup_dir)) {
        std::error_code ec;
        fs::create_directories(state.backup_dir, ec);
        if (ec) return Error{ec.message()};
    }
    BackupResult result;
    result.timestamp = run_time_text(time);
    result.filename = backup_archives::archive_name(time);
    const fs::path archive_path = state.backup_dir / result.filename;
    const std::string filepath = archive_path.string();
    result.filepath = text::is_valid_utf8(filepath) ? filepath : std::string();
    result.provider = provider;

    const std::string_view mark =
        backup_type == backup_archives::kAutomaticType ? backup_archives::kAutomaticMark : "";
    const Status written = create_backup_zip(state.db_path, state.media_dir, archive_path, mark);
    if (written.ok()) {
        result.success = true;
    } else {
        result.error_msg = written.error();
    }
    return result;
}

Deferred<BackupResult> perform_backup(const app::AppState& state, const std::string& backup_type,
                                      const std::string& provider, RunSettings settings) {
    return Deferred<BackupResult>([&state, backup_type, provider, settings = std::move(settings)](
                                      Deferred<BackupResult>::Completion done) {
        if (auto refused = claim_backup_run(state)) return done(std::move(*refused));
        // Ends the run: the flag is clear before the log is written and the reply sent.
        auto finish = [&state, backup_type, done](Result<BackupResult> outcome) {
            release_backup_run(state);
            if (outcome.ok()) log_backup(state.db_path, *outcome, backup_type);
            done(std::move(outcome));
        };
        Result<BackupResult> written = write_run_archive(state, backup_type, provider,
                                                         std::chrono::system_clock::now());
        if (!written.ok() || !written->success) return finish(std::move(written));
        // The probe and the wait after an answer run on the runtime's timer, giving the worker
        // thread back meanwhile.
        backup_probe::probe_connectivity(
            settings.probe_url, settings.probe_timeout,
            [result = *written, finish, wait = settings.online_wait](bool online) mutable {
                if (!online) {
                    result.error_msg = kOffline;
                    return finish(result);
                }
                runtime::spawn_after(wait, [result, finish]() mutable {
                    result.online_synced = true;
                    finish(result);
                });
            });
    });
}

void remove_backup_leftovers(const fs::path& db_path, const fs::path& media_dir,
                             const fs::path& backup_dir) {
    backup_files::remove_recorded_staging_files(backup_files::folder_of(db_path));
    for (const fs::path& folder : {backup_files::folder_of(db_path), media_dir, backup_dir}) {
        backup_files::remove_staging_leftovers(folder);
    }
}

}  // namespace commands
