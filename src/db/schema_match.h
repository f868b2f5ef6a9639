// Whether a database file holds this program's own schema, so that a file from elsewhere (a
// restored backup) never takes the shop database's place unless the program can use it.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "db/sqlite.h"

namespace db {

enum class SchemaMatch {
    // Versions exactly 1..k with 1 <= k <= the newest, and exactly what migrations 1..k create.
    own,
    // Versions exactly 1..k with k beyond the newest: a later edition of this program wrote it.
    newer_edition,
    // Anything else, a database recording no version at all included: it holds no shop.
    foreign,
};

// Compares the database on `conn` with one built in memory by this program's own migrations up
// to the version it records: the same tables, indexes, triggers and views, statement for
// statement, and nothing more. Errors are the database's texts from reading the schema.
Result<SchemaMatch> match_schema(Connection& conn);

// A schema statement reduced to its tokens, one space apart: comments and white space dropped,
// keywords and identifiers in lower case without their quotes, string literals as written. Two
// editions that wrote the same schema with another layout give the same text.
std::string normalized_sql(std::string_view sql);

}  // namespace db
