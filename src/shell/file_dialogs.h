// The native open and save file dialogs offered to the page.
#pragma once

#include <gtk/gtk.h>

#include "common/json.h"
#include "host/call.h"
#include "shell/automation_hooks.h"

namespace shell {

// Shows the open dialog for the call's {options:{filters?, defaultPath?, multiple?, directory?,
// title?}}; answers with the chosen path, the list of paths when `multiple`, or null when
// cancelled. With `directory` it is the folder chooser, which answers one folder's path.
// A set `stand_in` (test build) answers in the dialog's place.
void show_open_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond,
                      const FileDialogAnswerer& stand_in = {});

// Shows the save dialog for {options:{filters?, defaultPath?, title?}}; answers with the chosen
// path or null.
void show_save_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond,
                      const FileDialogAnswerer& stand_in = {});

}  // namespace shell
