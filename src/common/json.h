// JSON conventions of the command replies: records are ordered objects with snake_case keys;
// absent optional values are null.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

template <class T>
Json nullable(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A reply already written as JSON text, sent as it is (for replies too large to build as a tree).
struct JsonText {
    std::string text;
};

// Serialises without throwing on invalid UTF-8 (replaced), non-ASCII written as is.
inline std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
