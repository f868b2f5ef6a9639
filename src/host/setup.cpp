#include "host/setup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include "app/app_state.h"
#include "app/exit_code.h"
#include "commands/backup/backup.h"
#include "commands/backup/restore_journal.h"
#include "db/db.h"
#include "host/automatic_backups.h"
#include "host/stored_photos.h"

namespace host {
namespace {

Status create_folder(const std::filesystem::path& folder, std::string_view failure) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error when the path exists as a file; check it is a folder.
    if (!error && !std::filesystem::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return Error{std::string(failure) + ": " + error.message()};
    return ok_status();
}

// Ends the start here: the page must never be served without its data folder.
[[noreturn]] void exit_with(const std::string& message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    std::_Exit(app::kStartupFailureExitCode);
}

}  // namespace

Result<DataPaths> prepare_data_folder(const std::filesystem::path& data_dir) {
    DataPaths paths{data_dir / "quirovana.db", data_dir / "medias", data_dir / "backups",
                    data_dir / "tiles"};
    QV_TRY(create_folder(data_dir, "Falha ao criar diretório AppData"));
    QV_TRY(create_folder(paths.media_dir, "Falha ao criar diretório de mídias"));
    QV_TRY(create_folder(paths.backup_dir, "Falha ao criar diretório de backups"));
    return paths;
}

Status init_app_state(const DataPaths& paths, app::StateRegistry& states) {
    // A restore cut off while it went live is finished (or undone) from its record first; then the
    // staging files of an export or restore cut off midway are never wanted again.
    commands::restore_journal::finish_interrupted_restore(paths.db_path, paths.media_dir);
    commands::remove_backup_leftovers(paths.db_path, paths.media_dir, paths.backup_dir);
    const Status db = db::init_db(paths.db_path.string());
    if (!db.ok())
        return Error{"Erro na inicialização do banco: " + db::db_error_text(Error{db.error()})};
    auto state = std::make_unique<app::AppState>();
    state->db_path = paths.db_path;
    state->media_dir = paths.media_dir;
    state->backup_dir = paths.backup_dir;
    state->tile_dir = paths.tile_dir;
    states.manage(std::move(state));
    return ok_status();
}

Status setup_app(app::AppHandle& app) {
    auto data_dir = app.app_data_dir();
    if (!data_dir) {
        exit_with("Falha ao resolver AppData: " + data_dir.error());
    }
    auto paths = prepare_data_folder(*data_dir);
    if (!paths) {
        exit_with(paths.error());
    }
    const Status db_folder = db::create_db_folder(paths->db_path.string());
    if (!db_folder.ok()) {
        exit_with(db_folder.error());
    }
    QV_TRY(init_app_state(*paths, app.states()));
    start_automatic_backup_if_due(*app.states().get<app::AppState>());
    start_tile_sweep(*app.states().get<app::AppState>());
    app.maximize_window("main");
    std::cout << "Backend Quirovana pronto." << std::endl;
    return ok_status();
}

}  // namespace host
