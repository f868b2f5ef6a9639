// A declared record (common/record.h) read from a query's row, and the column list of its SELECT,
// both in the record's field order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/record.h"
#include "db/sqlite.h"

namespace db {

// One column into a member, by the member's type, with the readers' strict type rules.
Status read_column(const Statement& s, int col, std::string& out);
Status read_column(const Statement& s, int col, std::optional<std::string>& out);
Status read_column(const Statement& s, int col, double& out);
Status read_column(const Statement& s, int col, std::optional<double>& out);
Status read_column(const Statement& s, int col, int32_t& out);
Status read_column(const Statement& s, int col, int64_t& out);
Status read_column(const Statement& s, int col, bool& out);

// The current row as a T: its fields from columns 0, 1, ... in order. The first column that
// cannot be read is the error.
template <record::Declared T>
Result<T> read_row(const Statement& s) {
    T row{};
    Status status = ok_status();
    int col = 0;
    record::for_each_field<T>([&](const auto& field) {
        status = read_column(s, col++, row.*field.member);
        return status.ok();
    });
    if (!status.ok()) return std::move(status).take_error();
    return row;
}

// A column of a record's SELECT that is not the record's own column of that name: the field
// `field` is read from `expression` (a joined table's column, say).
struct ColumnFrom {
    std::string_view field;
    std::string_view expression;
};

// Where a record's SELECT takes its columns from.
struct Columns {
    // Qualifies each field's own column, when given (a table's alias in a join).
    std::string_view table = {};
    // The fields read from another column.
    std::initializer_list<ColumnFrom> from = {};
};

// The SELECT list of T, ", " apart in field order.
template <record::Declared T>
std::string select_list(const Columns& columns = {}) {
    std::string out;
    record::for_each_field<T>([&](const auto& field) {
        if (!out.empty()) out += ", ";
        for (const ColumnFrom& column : columns.from) {
            if (column.field == field.name) {
                out += column.expression;
                return true;
            }
        }
        if (!columns.table.empty()) (out += columns.table) += '.';
        out += field.name;
        return true;
    });
    return out;
}

// A query that gives whole T rows: "SELECT", T's columns, then `rest` (its FROM clause onwards).
template <record::Declared T>
std::string select_sql(std::string_view rest, const Columns& columns = {}) {
    return "SELECT " + select_list<T>(columns) + " " + std::string(rest);
}

}  // namespace db
