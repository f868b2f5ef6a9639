// The page side of the bridge, injected at document start into pages of the app's own origin. The
// script is the page's own build (ui/src/bridge/injected.ts), embedded into the program.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The name of the script message handler the bridge posts its calls to.
inline constexpr std::string_view kMessageHandlerName = "quirovana";

// 128 random bits from getrandom(), as 32 lower-case hex digits. Aborts if the system has no
// randomness to give, since a predictable key would let any page run commands.
std::string new_call_key();

// The page's bridge script as its build wrote it, with the placeholders for the key and the
// message handler's name (generated from ui/dist-bridge/bridge.js; the program's build only).
std::string_view embedded_bridge_source();

// The start-up script defining `window.__QUIROVANA_IPC__`: `source` with this run's key and the
// handler's name in place of their placeholders; the key stays inside the script's closure.
std::string bridge_script(std::string_view source, std::string_view key);

// The script the host evaluates to run one of the page's callbacks with a JSON payload.
std::string callback_script(std::string_view key, uint32_t callback_id,
                            std::string_view payload_json);

// A reply to the page: the id of the callback to run, a space, then the payload's JSON.
std::string encode_reply(uint32_t callback_id, std::string_view payload_json);

// A large reply to the page: the id of the callback to run, then " @" and the ticket under which
// the page fetches the payload's JSON on the scheme.
std::string encode_ticket_reply(uint32_t callback_id, std::string_view ticket);

}  // namespace shell
