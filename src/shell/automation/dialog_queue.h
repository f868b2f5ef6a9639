// The test build's stand-in for the native file dialogs: answers that the end-to-end test queues
// in a file. Compiled into the test binary only.
#pragma once

#include <filesystem>

#include "shell/automation_hooks.h"

namespace shell::automation {

// The environment variable naming the queue file.
inline constexpr const char* kDialogQueueVariable = "QUIROVANA_E2E_DIALOG_QUEUE";
// A queued line that cancels the dialog instead of choosing a path.
inline constexpr const char* kCancelAnswer = "<cancel>";

// Answers each dialog with the first line of `queue` (a path, or the cancel line), which leaves the
// file; an empty or missing queue cancels, so a test that queued nothing never waits on a dialog
// that no one can see. Every dialog asked is appended to `queue` + ".asked" as one JSON line
// {"kind": "open"|"save"|"folder", "options": {...}} for the test to check.
FileDialogAnswerer dialog_queue(std::filesystem::path queue);

// The queue named by the environment, or an unset answerer when the variable is unset or empty.
FileDialogAnswerer dialog_queue_from_environment();

}  // namespace shell::automation
