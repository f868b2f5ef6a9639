/*
 * Turns the outcome of a file dialog into the reply for the page, checking the paths before any is
 * serialised.
 */
#include "shell_core/dialog_choice.h"

#include <algorithm>

#include "common/json.h"
#include "common/text.h"
#include "host/command_table.h"

namespace shell {

host::Reply dialog_choice_reply(const std::optional<std::vector<std::string>>& chosen,
                                bool multiple) {
    if (!chosen) return host::Reply{true, "null"};
    // One unreadable path refuses the whole choice, even among valid ones.
    if (!std::all_of(chosen->begin(), chosen->end(),
                     [](const std::string& path) { return text::is_valid_utf8(path); })) {
        return host::failure_reply(kUnreadablePathText);
    }
    if (multiple) return host::Reply{true, dump_json(Json(*chosen))};
    // An empty list counts as a cancel here; front() needs an element.
    if (chosen->empty()) return host::Reply{true, "null"};
    return host::Reply{true, dump_json(Json(chosen->front()))};
}

}  // namespace shell
