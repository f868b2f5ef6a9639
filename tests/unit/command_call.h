// Calling a command the way the page does: by name, with a JSON text of arguments, through the
// command table, against the data folder of a test.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/app_state.h"
#include "host/call.h"
#include "host/dispatch.h"
#include "shell/state_registry.h"

namespace testing_support {

// The reply of a UI command (ok and its JSON text); a name that no command has gives
// {false, "<declined>"}.
inline host::Reply call_command(const AppState& state, const std::string& name,
                                const std::string& json_args) {
    shell::StateRegistry registry;
    auto copy = std::make_unique<AppState>();
    copy->db_path = state.db_path;
    copy->media_dir = state.media_dir;
    copy->backup_dir = state.backup_dir;
    registry.manage(std::move(copy));
    host::Reply reply{false, "<no reply>"};
    const bool handled = host::dispatch_command(
        host::Call{name, nlohmann::json::parse(json_args)},
        [&reply](host::Reply r) { reply = std::move(r); }, registry);
    if (!handled) return {false, "<declined>"};
    return reply;
}

}  // namespace testing_support
