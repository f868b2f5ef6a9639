#include "host/automatic_backups.h"

#include <chrono>

#include "host/dispatch.h"
#include "runtime/runtime.h"

namespace host {

Result<commands::AutomaticBackup> run_automatic_backup_now(const app::AppState& state) {
    return commands::run_automatic_backup(state, std::chrono::system_clock::now);
}

void start_automatic_backup(const app::AppState& state) {
    // The mark lives as long as the task, so the program's end waits for the run.
    runtime::spawn([&state, running = task_in_flight()] { (void)run_automatic_backup_now(state); });
}

void start_automatic_backup_if_due(const app::AppState& state) {
    runtime::spawn([&state, running = task_in_flight()] {
        if (commands::automatic_backup_due(state, std::chrono::system_clock::now())) {
            (void)run_automatic_backup_now(state);
        }
    });
}

}  // namespace host
