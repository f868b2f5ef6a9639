// Argument kinds of the command interface, each with the name the page's declarations use, and
// their readers. Each reader either yields the value or the reason text of the refusal, worded as
// the command interface promises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "host/call.h"

namespace host {

struct TextKind {
    using value_type = std::string;
    static constexpr std::string_view name = "text";
};
struct OptionalTextKind {
    using value_type = std::optional<std::string>;
    static constexpr std::string_view name = "optional_text";
};
struct NumberKind {
    using value_type = double;
    static constexpr std::string_view name = "number";
};
struct IntegerKind {
    using value_type = int32_t;
    static constexpr std::string_view name = "integer";
};
struct OptionalIntegerKind {
    using value_type = std::optional<int32_t>;
    static constexpr std::string_view name = "optional_integer";
};
struct TextListKind {
    using value_type = std::vector<std::string>;
    static constexpr std::string_view name = "text_list";
};
struct BytesKind {
    using value_type = std::vector<uint8_t>;
    static constexpr std::string_view name = "bytes";
};

// Describes a JSON value the way the refusal texts name what was found: "string \"x\"",
// "integer `5`", "floating point `30.5`", "boolean `true`", "null", "sequence", "map".
std::string describe_found(const nlohmann::json& value);

// Each reader returns the value, or the reason (not yet wrapped in "invalid args ...").
Result<std::string> read_value(const nlohmann::json& v, TextKind);
Result<double> read_value(const nlohmann::json& v, NumberKind);
Result<int32_t> read_value(const nlohmann::json& v, IntegerKind);
Result<std::vector<std::string>> read_value(const nlohmann::json& v, TextListKind);
Result<std::vector<uint8_t>> read_value(const nlohmann::json& v, BytesKind);

template <class Kind>
struct IsOptional : std::false_type {};
template <>
struct IsOptional<OptionalTextKind> : std::true_type {};
template <>
struct IsOptional<OptionalIntegerKind> : std::true_type {};

template <class Kind>
struct RequiredOf {
    using type = Kind;
};
template <>
struct RequiredOf<OptionalTextKind> {
    using type = TextKind;
};
template <>
struct RequiredOf<OptionalIntegerKind> {
    using type = IntegerKind;
};

// Reads the argument `key` of `command` from the call's arguments. On refusal the error is the
// full "invalid args `{key}` for command `{command}`: {reason}" text.
template <class Kind>
Result<typename Kind::value_type> read_arg(const CallArgs& args, std::string_view command,
                                           std::string_view key);

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

// The argument's JSON value, or null when the key is absent; fails for a byte body.
Result<const nlohmann::json*> find_arg(const CallArgs& args, std::string_view command,
                                       std::string_view key);

template <class Kind>
Result<typename Kind::value_type> read_arg(const CallArgs& args, std::string_view command,
                                           std::string_view key) {
    using Value = typename Kind::value_type;
    QV_TRY_ASSIGN(const nlohmann::json* found, find_arg(args, command, key));
    if constexpr (IsOptional<Kind>::value) {
        if (found == nullptr || found->is_null()) return Value{};
        auto value = read_value(*found, typename RequiredOf<Kind>::type{});
        if (!value) return Error{invalid_args_text(key, command, value.error())};
        return Value(std::move(*value));
    } else {
        if (found == nullptr) {
            return Error{invalid_args_text(
                key, command,
                "command " + std::string(command) + " missing required key " + std::string(key))};
        }
        auto value = read_value(*found, Kind{});
        if (!value) return Error{invalid_args_text(key, command, value.error())};
        return std::move(*value);
    }
}

}  // namespace host
