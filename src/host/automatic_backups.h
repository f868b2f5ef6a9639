// When the program runs its automatic backups by itself: after the start-up step when one is due,
// and after every closing of the cash register. Each run goes as a task beside everything else;
// nothing waits for it but the program's end.
#pragma once

#include "app/app_state.h"
#include "commands/backup/automatic_backup.h"

namespace host {

// An automatic run now, on the system's clock (the settings view's "run now").
Result<commands::AutomaticBackup> run_automatic_backup_now(const app::AppState& state);

// Starts an automatic run in the background; a run already going on makes it do nothing.
void start_automatic_backup(const app::AppState& state);

// Starts one when it is due (looked at in the background too, so the start never waits).
void start_automatic_backup_if_due(const app::AppState& state);

}  // namespace host
