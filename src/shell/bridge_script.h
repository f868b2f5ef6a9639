// The page side of the bridge, injected at document start into pages of the app's own origin.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The name of the script message handler the bridge posts its calls to.
inline constexpr std::string_view kMessageHandlerName = "quirovana";

// 128 random bits from getrandom(), as 32 lower-case hex digits. Aborts if the system has no
// randomness to give, since a predictable key would let any page run commands.
std::string new_call_key();

// The start-up script defining `window.__QUIROVANA_IPC__`; `key` stays inside its closure.
std::string bridge_script(std::string_view key);

// The script the host evaluates to run one of the page's callbacks with a JSON payload.
std::string callback_script(std::string_view key, uint32_t callback_id,
                            std::string_view payload_json);

// A reply to the page: the id of the callback to run, a space, then the payload's JSON.
std::string encode_reply(uint32_t callback_id, std::string_view payload_json);

}  // namespace shell
