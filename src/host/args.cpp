/*
 * Finds a command's arguments in the call's JSON and converts them to C++ values, or words the
 * reason for refusing them. The header's read_arg first calls find_arg, then the read_value
 * overload chosen by the kind tag. Errors from find_arg already carry the full "invalid args"
 * wording, while the readers return the bare reason for read_arg to wrap. Integers and bytes share
 * one bounds check, and refusals describe the found value through describe_found.
 */
#include "host/args.h"

#include <charconv>
#include <limits>

#include "common/text.h"

namespace host {
namespace {

using nlohmann::json;

// Floats are written in the shortest form that reads back, always with a decimal point.
std::string float_text(double value) {
    // Fixed notation needs at most about 330 characters for a double, at the very small end of its
    // range, so the buffer holds them all.
    char buf[512];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string out = ec == std::errc() ? std::string(buf, end) : std::to_string(value);
    // A whole value such as 5.0 is written as "5" and gets ".0", which tells it from an integer in
    // the message. The letters in the set keep "inf" and "nan" from getting a suffix.
    if (out.find_first_of(".eEna") == std::string::npos) out += ".0";
    return out;
}

// For a value of the wrong JSON kind; invalid_value is for an integer of the right kind outside
// its range.
Error invalid_type(const json& found, std::string_view expected) {
    return Error{"invalid type: " + describe_found(found) + ", expected " + std::string(expected)};
}

Error invalid_value(const json& found, std::string_view expected) {
    return Error{"invalid value: " + describe_found(found) + ", expected " + std::string(expected)};
}

// Reads an integer element bounded by [lo, hi]; `expected` names the target type.
Result<int64_t> bounded_integer(const json& v, int64_t lo, int64_t hi, std::string_view expected) {
    // This test comes first because is_number_integer also accepts unsigned values, and reading
    // 18446744073709551615 as int64_t would give -1. Only `hi` is compared, which requires `lo` to
    // be zero or below and `hi` not to be negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return invalid_value(v, expected);
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i < lo || i > hi) return invalid_value(v, expected);
        return i;
    }
    // Floats end here even when whole: 5.0 gives "invalid type: floating point `5.0`, expected
    // i32".
    return invalid_type(v, expected);
}

}  // namespace

std::string describe_found(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::string:
            return "string " + text::quoted_literal(value.get_ref<const std::string&>());
        case json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<int64_t>()) + "`";
        case json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
        case json::value_t::number_float:
            return "floating point `" + float_text(value.get<double>()) + "`";
        case json::value_t::array:
        case json::value_t::binary:
            return "sequence";
        case json::value_t::object:
            return "map";
        default:
            return "unknown";
    }
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return out;
}

// The outcome is an error, a null pointer for an absent key, or a pointer into `args`, valid only
// while `args` lives unchanged. A JSON null that is present yields a non-null pointer; read_arg
// turns it into an empty value for optional kinds.
Result<const json*> find_arg(const CallArgs& args, std::string_view command, std::string_view key) {
    if (std::holds_alternative<std::vector<uint8_t>>(args)) {
        return Error{invalid_args_text(key, command,
                                       "command " + std::string(command) +
                                           " expected a value for key " + std::string(key) +
                                           " but the IPC call used a bytes payload")};
    }
    const json& object = std::get<json>(args);
    // Arguments that are not an object count as having no keys, so a required key is reported
    // missing and an optional one is empty.
    if (!object.is_object()) return static_cast<const json*>(nullptr);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Result<std::string> read_value(const json& v, TextKind) {
    if (!v.is_string()) return invalid_type(v, "a string");
    return v.get<std::string>();
}

Result<double> read_value(const json& v, NumberKind) {
    // Integers are accepted as well, so 5 reads as 5.0.
    if (!v.is_number()) return invalid_type(v, "f64");
    return v.get<double>();
}

Result<int32_t> read_value(const json& v, IntegerKind) {
    // The bounds make the cast below lossless: 2147483648 is refused with "invalid value: integer
    // `2147483648`, expected i32".
    QV_TRY_ASSIGN(int64_t value, bounded_integer(v, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max(), "i32"));
    return static_cast<int32_t>(value);
}

Result<std::vector<std::string>> read_value(const json& v, TextListKind) {
    // A byte array that crossed the bridge in Base64 arrives as a byte string; its first element
    // is what a text list refuses.
    if (v.is_binary()) {
        // No element exists to refuse, so the result matches that of an empty array.
        if (v.get_binary().empty()) return std::vector<std::string>{};
        // The byte is rebuilt as a JSON number so that the text describes an integer: a first byte
        // of 7 gives "invalid type: integer `7`, expected a string".
        return invalid_type(json(json::number_unsigned_t{v.get_binary().front()}), "a string");
    }
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const json& element : v) {
        // The first element that is not a string ends the read, and the items gathered so far are
        // dropped.
        QV_TRY_ASSIGN(std::string s, read_value(element, TextKind{}));
        out.push_back(std::move(s));
    }
    return out;
}

Result<std::vector<uint8_t>> read_value(const json& v, BytesKind) {
    // Bytes come either as a byte string, copied whole, or as an array of numbers, checked one by
    // one.
    if (v.is_binary()) {
        const auto& bin = v.get_binary();
        return std::vector<uint8_t>(bin.begin(), bin.end());
    }
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<uint8_t> out;
    out.reserve(v.size());
    for (const json& element : v) {
        // An element of 256 or -1 is refused as an invalid value, not wrapped to 0 or 255 by the
        // cast.
        QV_TRY_ASSIGN(int64_t byte, bounded_integer(element, 0, 255, "u8"));
        out.push_back(static_cast<uint8_t>(byte));
    }
    return out;
}

}  // namespace host
