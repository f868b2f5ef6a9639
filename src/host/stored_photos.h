// The page's loads of stored photos, which travel beside the commands: one photo of the media folder
// by its stored file name, read away from the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/state_registry.h"
#include "commands/clients.h"
#include "common/result.h"

namespace host {

using PhotoDone = std::function<void(Result<std::vector<uint8_t>>)>;

// Reads the photo stored under `stored_name`, whole or as a tile, on a worker thread and hands the outcome to `done`
// there, exactly once. Counted with the command tasks (see wait_for_tasks).
void load_stored_photo(std::string stored_name, commands::PhotoSize size,
                       const app::StateRegistry& states, PhotoDone done);

// Clears out, in the background, the kept gallery tiles that no stored photo matches any more (a
// restore replaces the media folder), so that they do not pile up across the program's runs.
void start_tile_sweep(const app::AppState& state);

}  // namespace host
