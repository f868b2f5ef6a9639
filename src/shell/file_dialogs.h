// The native open and save file dialogs offered to the page.
#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "host/call.h"

namespace shell {

// Shows the open dialog for the call's {options:{filters?, defaultPath?, multiple?, title?}};
// answers with the chosen path, the list of paths when `multiple`, or null when cancelled.
void show_open_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond);

// Shows the save dialog for {options:{filters?, defaultPath?, title?}}; answers with the chosen
// path or null.
void show_save_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond);

}  // namespace shell
