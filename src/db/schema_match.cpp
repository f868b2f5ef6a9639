/*
 * Decides whether an open database has the schema that this program's own migrations build. The
 * recorded versions say how far the database has come; match_schema runs the migrations up to that
 * version in an empty in-memory database and compares the two schemas in a normalized, sorted
 * form. Of the stored data, only the version numbers count.
 */
#include "db/schema_match.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "db/db.h"

namespace db {
namespace {

using SchemaRow = std::array<std::string, 4>;  // type, name, table, statement

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_word(char c) {
    // Bytes from 0x80 up count as word characters, so a name with UTF-8 letters stays one token.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Where a quoted token that opens at `start` ends (one past its closing quote, or the end of the
// text); a doubled closing quote inside stands for one. Brackets have no escape.
size_t quoted_end(std::string_view sql, size_t start, char close, std::string* inner) {
    // For "a""b" opening at 0, `inner` gets a"b and the result is 6.
    size_t at = start + 1;
    while (at < sql.size()) {
        if (sql[at] != close) {
            if (inner) *inner += sql[at];
            ++at;
        } else if (close != ']' && at + 1 < sql.size() && sql[at + 1] == close) {
            if (inner) *inner += close;
            at += 2;
        } else {
            return at + 1;
        }
    }
    return at;
}

// The versions recorded, when they are exactly 1..k; nothing otherwise (gaps, duplicates, other
// numbers, values that are not integers, no such table or column).
std::optional<int64_t> contiguous_versions(Connection& conn) {
    auto versions = query_all<int64_t>(conn, "SELECT version FROM schema_migrations ORDER BY 1",
                                       [](Statement& s) { return s.int64(0); });
    if (!versions.ok()) return std::nullopt;
    for (size_t i = 0; i < versions->size(); ++i) {
        // Sorted, so index i has to hold i + 1: 1, 2, 4 fails at index 2, where 3 is due. An empty
        // table passes and gives 0.
        if ((*versions)[i] != static_cast<int64_t>(i) + 1) return std::nullopt;
    }
    return static_cast<int64_t>(versions->size());
}

Result<std::vector<SchemaRow>> schema_rows(Connection& conn) {
    QV_TRY_ASSIGN(std::vector<SchemaRow> rows,
                  query_all<SchemaRow>(
                      conn, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema",
                      [](Statement& s) -> Result<SchemaRow> {
                          SchemaRow row;
                          for (int col = 0; col < 4; ++col) {
                              QV_TRY_ASSIGN(row[col], s.text(col));
                          }
                          return row;
                      }));
    for (SchemaRow& row : rows) {
        for (int col = 0; col < 3; ++col) row[col] = lower_ascii(row[col]);
        row[3] = normalized_sql(row[3]);
    }
    // Rows come in no promised order, so both sides are sorted before they are compared; this has
    // to follow the normalizing, which changes the sort keys.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

std::string normalized_sql(std::string_view sql) {
    std::string out;
    // Tokens end up one space apart whatever the spacing was: CREATE TABLE "Users"(id) becomes
    // create table users ( id ).
    const auto emit = [&out](std::string_view token) {
        if (!out.empty()) out += ' ';
        out += token;
    };
    size_t at = 0;
    while (at < sql.size()) {
        const char c = sql[at];
        if (is_space(c)) {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            const size_t line_end = sql.find('\n', at);
            at = line_end == std::string_view::npos ? sql.size() : line_end + 1;
        } else if (sql.substr(at, 2) == "/*") {
            const size_t comment_end = sql.find("*/", at + 2);
            at = comment_end == std::string_view::npos ? sql.size() : comment_end + 2;
        } else if (c == '\'') {
            const size_t end = quoted_end(sql, at, '\'', nullptr);
            // A string literal keeps its quotes and case, since 'A' and 'a' are different values.
            emit(sql.substr(at, end - at));
            at = end;
        } else if (c == '"' || c == '`' || c == '[') {
            std::string name;
            at = quoted_end(sql, at, c == '[' ? ']' : c, &name);
            // A quoted name comes out bare and in lower case, so "Users", [users] and users
            // compare equal.
            emit(lower_ascii(name));
        } else if (is_word(c)) {
            size_t end = at;
            while (end < sql.size() && is_word(sql[end])) ++end;
            emit(lower_ascii(sql.substr(at, end - at)));
            at = end;
        } else {
            emit(sql.substr(at, 1));
            ++at;
        }
    }
    return out;
}

Result<SchemaMatch> match_schema(Connection& conn) {
    const std::optional<int64_t> version = contiguous_versions(conn);
    if (!version || *version == 0) return SchemaMatch::foreign;
    // Has to come before the rebuild: this program has no scripts past its newest version, so the
    // reference would lack the later changes.
    if (*version > newest_version()) return SchemaMatch::newer_edition;

    QV_TRY_ASSIGN(Connection reference, Connection::open(":memory:"));
    // migrate creates schema_migrations in the reference as well, so that table's own definition
    // is compared too. The empty function means that no version is announced.
    QV_TRY(migrate(reference, static_cast<int>(*version), {}));
    QV_TRY_ASSIGN(const std::vector<SchemaRow> expected, schema_rows(reference));
    QV_TRY_ASSIGN(const std::vector<SchemaRow> found, schema_rows(conn));
    return found == expected ? SchemaMatch::own : SchemaMatch::foreign;
}

}  // namespace db
