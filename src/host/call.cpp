/*
 * Turns a call's argument text into JSON, with empty text read as an empty object and parser
 * exceptions returned as an Error.
 */
#include "host/call.h"

namespace host {

Result<nlohmann::json> parse_call_args(std::string_view json_text) {
    if (json_text.empty()) return nlohmann::json::object();
    try {
        return nlohmann::json::parse(json_text);
    } catch (const nlohmann::json::exception& e) {
        return Error{e.what()};
    }
}

}  // namespace host
