// The page's alert and confirm, shown as the program's own modal dialog over its window rather
// than WebKit's default (titled with the page's address).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace shell {

enum class ScriptDialogKind { alert, confirm };

inline constexpr const char* kScriptDialogTitle = "Quirovana";
inline constexpr const char* kConfirmLabel = "Confirmar";
inline constexpr const char* kCancelLabel = "Cancelar";
inline constexpr const char* kAlertLabel = "OK";

// Shows `text` in a modal dialog titled "Quirovana" over `parent`: "Cancelar" and "Confirmar" for
// a confirmation, "OK" for an alert. Return presses the confirming button, Escape (or closing the
// dialog) cancels. `answer` is called once, with true for "Confirmar"/"OK", after the dialog has
// gone. Returns the dialog, which destroys itself.
GtkWidget* show_script_dialog(GtkWindow* parent, ScriptDialogKind kind, const std::string& text,
                              std::function<void(bool confirmed)> answer);

}  // namespace shell
