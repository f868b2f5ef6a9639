// One call of the page as the shell hands it to the command table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace host {

// The call's arguments: a JSON value (normally an object of camelCase keys), or a raw byte body.
using CallArgs = std::variant<nlohmann::json, std::vector<uint8_t>>;

struct Call {
    std::string command;
    CallArgs args;
};

// The answer to a call: on success the JSON text of the value, on failure the JSON text of the
// error string (the page's promise rejects with that string).
struct Reply {
    bool ok = false;
    std::string json;
};

// Answers a call exactly once; may be used from any thread.
using Responder = std::function<void(Reply)>;

// Parses the JSON text of a call's arguments as the page sent it. Errors carry the parser's text.
Result<nlohmann::json> parse_call_args(std::string_view json_text);

}  // namespace host
