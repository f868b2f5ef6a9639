// What the test build may put in place of the parts of the desktop that a WebDriver session
// cannot reach (native file dialogs, the printer, the system browser). The shipped program sets
// none of these, and its binary holds none of the code behind them.
#pragma once

#include <functional>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

enum class FileDialogKind { open, save, folder };

// Answers a native file dialog without showing it: given the dialog's kind and the page's options
// (JSON text), the chosen path, or nothing for a cancel.
using FileDialogAnswerer =
    std::function<std::optional<std::string>(FileDialogKind kind, const std::string& options_json)>;

struct AutomationHooks {
    // Called once with the window's web view, before the page loads, to connect extra handlers.
    std::function<void(WebKitWebView*)> web_view_created;
    // Receives the web addresses that new-window requests would hand to the system's browser;
    // false when it could not take one (the page then hears that nothing opened).
    std::function<bool(const std::string&)> open_external_uri;
    // When set, the open and save dialogs are answered by it instead of being shown.
    FileDialogAnswerer answer_file_dialog;
    // The page's alert and confirm show the program's own dialog even under a WebDriver session,
    // which then neither sees nor answers them: the test's keys do.
    bool program_script_dialogs = false;
};

}  // namespace shell
