#include "shell/automation/test_hooks.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/automation/dialog_queue.h"
#include "shell/automation/print_to_pdf.h"

namespace shell::automation {
namespace {

// Names the file that receives, one a line, the addresses the page asked to open in the system's
// browser; the end-to-end tests read it instead of a browser starting.
constexpr const char* kExternalUriLog = "QUIROVANA_E2E_EXTERNAL_URI_LOG";
// Set (to anything), the page's alert and confirm show the program's own dialog under a session.
constexpr const char* kProgramScriptDialogs = "QUIROVANA_E2E_PROGRAM_SCRIPT_DIALOGS";

}  // namespace

// Each hook connects itself here; a hook whose environment variable is unset does nothing.
AutomationHooks test_hooks() {
    AutomationHooks hooks;
    hooks.web_view_created = [](WebKitWebView* view) {
        if (const char* pdf = g_getenv(kPrintToPdfVariable); pdf != nullptr && *pdf != '\0') {
            print_to_pdf(view, pdf);
        }
    };
    if (const char* log = std::getenv(kExternalUriLog); log != nullptr && *log != '\0') {
        hooks.open_external_uri = [path = std::string(log)](const std::string& uri) {
            std::ofstream out(path, std::ios::app);
            out << uri << '\n';
            out.flush();
            if (!out) g_printerr("cannot record %s in %s\n", uri.c_str(), path.c_str());
            return static_cast<bool>(out);
        };
    }
    hooks.answer_file_dialog = dialog_queue_from_environment();
    const char* script_dialogs = std::getenv(kProgramScriptDialogs);
    hooks.program_script_dialogs = script_dialogs != nullptr && *script_dialogs != '\0';
    return hooks;
}

}  // namespace shell::automation
