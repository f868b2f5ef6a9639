// The start-up step: prepares the data folder and the database, then registers app::AppState.
#pragma once

#include <filesystem>
#include <string>

#include "app/app_handle.h"
#include "app/state_registry.h"
#include "common/result.h"

namespace host {

struct DataPaths {
    std::filesystem::path db_path;
    std::filesystem::path media_dir;
    std::filesystem::path backup_dir;
    // Made when the first tile is kept: nothing at start depends on it.
    std::filesystem::path tile_dir;
};

// Creates `data_dir`, `medias` and `backups` (existing folders are fine). The error is the whole
// message for standard error, e.g. "Falha ao criar diretório de mídias: ...".
Result<DataPaths> prepare_data_folder(const std::filesystem::path& data_dir);

// Migrates the database and registers app::AppState; the error is the text the step returns
// ("Erro na inicialização do banco: ...").
Status init_app_state(const DataPaths& paths, app::StateRegistry& states);

// The start-up step as the shell runs it. Folder failures end the process here (exit code
// app::kStartupFailureExitCode);
// a database failure is returned for the shell to report. Once the state is registered, an
// automatic backup starts in the background when one is due.
Status setup_app(app::AppHandle& app);

}  // namespace host
