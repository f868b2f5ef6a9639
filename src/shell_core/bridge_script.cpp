/*
 * Builds the texts the host hands to the page: the start-up script, callback scripts and encoded
 * replies. Keys and payloads are inserted without escaping, so they must already fit their place.
 */
#include "shell_core/bridge_script.h"

#include <array>
#include <cstdio>

#include "common/os.h"

namespace shell {
namespace {

// Where the host's values go in the page's built bridge script.
constexpr std::string_view kKeyPlaceholder = "@QUIROVANA_CALL_KEY@";
constexpr std::string_view kHandlerPlaceholder = "@QUIROVANA_MESSAGE_HANDLER@";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would not end.
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

std::string new_call_key() {
    std::array<uint8_t, 16> bytes{};
    os::random_bytes(bytes);
    std::string hex;
    for (unsigned char b : bytes) {
        // Two digits and the terminating null; the zero padding turns byte 10 into "0a", keeping
        // the key at 32 digits.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

std::string bridge_script(std::string_view source, std::string_view key) {
    std::string script(source);
    replace_all(script, kKeyPlaceholder, key);
    replace_all(script, kHandlerPlaceholder, kMessageHandlerName);
    return script;
}

std::string callback_script(std::string_view key, uint32_t callback_id,
                            std::string_view payload_json) {
    std::string script = "window.__QUIROVANA_IPC__.__runCallback(\"";
    script += key;
    script += "\", ";
    script += std::to_string(callback_id);
    script += ", ";
    // Pasted as an expression, so the callback receives a value and not JSON text.
    script += payload_json;
    script += ");";
    return script;
}

std::string encode_ticket_reply(uint32_t callback_id, std::string_view ticket) {
    // Callback 7 with ticket "ab" gives "7 @ab"; no JSON value starts with "@", which sets this
    // apart from encode_reply.
    return std::to_string(callback_id) + " @" + std::string(ticket);
}

std::string encode_reply(uint32_t callback_id, std::string_view payload_json) {
    std::string reply = std::to_string(callback_id);
    reply.reserve(reply.size() + 1 + payload_json.size());
    reply += ' ';
    reply += payload_json;
    return reply;
}

}  // namespace shell
