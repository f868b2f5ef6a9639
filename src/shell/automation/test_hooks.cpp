#include "shell/automation/test_hooks.h"

#include <webkit2/webkit2.h>

#include "shell/automation/dialog_queue.h"

namespace shell::automation {

// Each hook connects itself here; a hook whose environment variable is unset does nothing.
AutomationHooks test_hooks() {
    AutomationHooks hooks;
    hooks.web_view_created = [](WebKitWebView*) {};
    hooks.answer_file_dialog = dialog_queue_from_environment();
    return hooks;
}

}  // namespace shell::automation
