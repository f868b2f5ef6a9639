#include "host/automatic_backups.h"

#include "commands/automatic_backup.h"
#include "config/network.h"
#include "host/dispatch.h"
#include "runtime/runtime.h"

namespace host {

commands::RunSettings backup_run_settings() {
    return {config::kConnectivityProbeUrl, config::kConnectivityProbeTimeout,
            config::kOnlineSyncWait};
}

void start_automatic_backup(const app::AppState& state) {
    // The mark lives until the run has answered, so the program's end waits for the run.
    runtime::spawn([&state, running = task_in_flight()] {
        commands::run_automatic_backup(state, backup_run_settings())
            .start([running](const Result<commands::AutomaticBackup>&) {});
    });
}

void start_automatic_backup_if_due(const app::AppState& state) {
    runtime::spawn([&state, running = task_in_flight()] {
        if (commands::automatic_backup_due(state, std::chrono::system_clock::now())) {
            start_automatic_backup(state);
        }
    });
}

}  // namespace host
