/*
 * Runs photo reads and the tile sweep on worker threads through spawn_counted, borrowing the
 * program's state instead of copying it.
 */
#include "host/stored_photos.h"

#include "commands/photo_tiles.h"
#include "host/dispatch.h"

namespace host {

void load_stored_photo(std::string stored_name, commands::PhotoSize size,
                       const app::StateRegistry& states, PhotoDone done) {
    // The registry is captured by reference, so it must stay alive until wait_for_tasks has
    // returned.
    spawn_counted([stored_name = std::move(stored_name), size, &states, done = std::move(done)] {
        const app::AppState* state = states.get<app::AppState>();
        if (state == nullptr) return done(Error{"the program's state is not ready"});
        done(commands::read_stored_photo(*state, stored_name, size));
    });
}

void start_tile_sweep(const app::AppState& state) {
    spawn_counted([&state] { commands::sweep_tiles(state.tile_dir, state.media_dir); });
}

}  // namespace host
