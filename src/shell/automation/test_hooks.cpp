#include "shell/automation/test_hooks.h"

#include <webkit2/webkit2.h>

#include "shell/automation/print_to_pdf.h"

namespace shell::automation {

// Each hook connects itself here; a hook whose environment variable is unset does nothing.
AutomationHooks test_hooks() {
    AutomationHooks hooks;
    hooks.web_view_created = [](WebKitWebView* view) {
        if (const char* pdf = g_getenv(kPrintToPdfVariable); pdf != nullptr && *pdf != '\0') {
            print_to_pdf(view, pdf);
        }
    };
    return hooks;
}

}  // namespace shell::automation
