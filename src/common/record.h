// A record that a command sends back is declared once: its struct, then, in the same namespace,
// QV_RECORD(Type, field, ...) with its fields in reply order. That one list gives the reply's
// object (each key the member's own name) and, for a stored record, the columns its row is read
// from (db/row.h), so a new column is one member and one name in the list.
#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

#include "common/json.h"

namespace record {

// One field: its name, which is the reply's key and the column's, and the member that holds it.
template <class Record, class Member>
struct Field {
    const char* name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char* name, Member Record::*member) {
    return {name, member};
}

// A type whose fields QV_RECORD declared.
template <class T>
concept Declared = requires {
    fields_of(std::type_identity<T>{});
};

// Calls `visit(field)` for each field of T in the declared order; stops at the first that
// returns false.
template <Declared T, class Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field) && ...); },
               fields_of(std::type_identity<T>{}));
}

template <Declared T>
constexpr size_t field_count() {
    return std::tuple_size_v<decltype(fields_of(std::type_identity<T>{}))>;
}

// A member as a reply value: an absent optional one is null.
template <class T>
Json value_json(const T& value) {
    return Json(value);
}
template <class T>
Json value_json(const std::optional<T>& value) {
    return nullable(value);
}

// The record as an object, its keys in the declared order.
template <Declared T>
void write_json(Json& j, const T& value) {
    j = Json::object();
    for_each_field<T>([&](const auto& field) {
        j[field.name] = value_json(value.*field.member);
        return true;
    });
}

}  // namespace record

// QV_RECORD_FIELDS(Type, a, b) gives `::record::field("a", &Type::a), ::record::field("b", ...)`:
// each pass of the rescans below takes one name off the list (up to 80 names).
#define QV_RECORD_PARENS ()
#define QV_RECORD_RESCAN(...) QV_RECORD_RESCAN3(QV_RECORD_RESCAN3(QV_RECORD_RESCAN3(__VA_ARGS__)))
#define QV_RECORD_RESCAN3(...) QV_RECORD_RESCAN2(QV_RECORD_RESCAN2(QV_RECORD_RESCAN2(__VA_ARGS__)))
#define QV_RECORD_RESCAN2(...) QV_RECORD_RESCAN1(QV_RECORD_RESCAN1(QV_RECORD_RESCAN1(__VA_ARGS__)))
#define QV_RECORD_RESCAN1(...) QV_RECORD_RESCAN0(QV_RECORD_RESCAN0(QV_RECORD_RESCAN0(__VA_ARGS__)))
#define QV_RECORD_RESCAN0(...) __VA_ARGS__
#define QV_RECORD_FIELDS(Type, ...) \
    __VA_OPT__(QV_RECORD_RESCAN(QV_RECORD_FIELDS_STEP(Type, __VA_ARGS__)))
#define QV_RECORD_FIELDS_STEP(Type, name, ...) \
    ::record::field(#name, &Type::name)        \
        __VA_OPT__(, QV_RECORD_FIELDS_AGAIN QV_RECORD_PARENS(Type, __VA_ARGS__))
#define QV_RECORD_FIELDS_AGAIN() QV_RECORD_FIELDS_STEP

// Declares the fields of `Type`, in reply order, and its reply object (`to_json`, found beside
// the type by the command table and by nested records).
#define QV_RECORD(Type, ...)                                         \
    constexpr auto fields_of(std::type_identity<Type>) {             \
        return std::make_tuple(QV_RECORD_FIELDS(Type, __VA_ARGS__)); \
    }                                                                \
    inline void to_json(Json& j, const Type& value) {                \
        ::record::write_json(j, value);                              \
    }
