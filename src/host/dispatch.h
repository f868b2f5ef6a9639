// The one entry through which the page reaches the commands.
#pragma once

#include <functional>
#include <memory>

#include "app/state_registry.h"
#include "host/call.h"
#include "host/command_table.h"

namespace host {

// Handles one call of the page: dispatch_command, or a stand-in in tests. Returns false when the
// name is unknown.
using CommandHandler = std::function<bool(Call, Responder, const app::StateRegistry&)>;

// Finds the command by exact name and answers the call exactly once through `responder`: before
// returning for a UI command, later from a worker thread for a task. Returns false (and does not
// answer) when no command has that name; the shell then fails the call with
// "Command {} not found".
bool dispatch_command(Call call, Responder responder, const app::StateRegistry& states);

// The same against another table (tests use their own).
bool dispatch_with(const CommandTable& table, Call call, Responder responder,
                   const app::StateRegistry& states);

// Waits until every task that a dispatch handed to the runtime has ended: answered, and done
// with the state and the call. The program calls it once its window has gone, before the state
// registry goes away, so that no task outlives what it uses.
void wait_for_tasks();

// Counts work that no call started (an automatic backup run, say) as a task in flight until the
// returned mark is dropped, so that wait_for_tasks waits for it as well.
std::shared_ptr<void> task_in_flight();

// Runs `work` on a worker thread of the runtime, counted with the command tasks, so that
// wait_for_tasks waits for it too.
void spawn_counted(std::function<void()> work);

// The refusal text for a name that matches no command.
std::string not_found_text(std::string_view name);

}  // namespace host
