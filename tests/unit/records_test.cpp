// Records declared once: the reply object, the row reader and the SELECT list all follow the one
// field list, so that a field added to it shows up in all three, in the same place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/record.h"
#include "db/row.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// A stored record with one member of every kind a column is read into.
struct Sample {
    std::string text;
    std::optional<std::string> maybe_text;
    double real = 0;
    std::optional<double> maybe_real;
    int32_t small = 0;
    int64_t large = 0;
    bool flag = false;
};
QV_RECORD(Sample, text, maybe_text, real, maybe_real, small, large, flag)

// A reply record that holds others: one, one that may be missing, and a list.
struct Holder {
    Sample first;
    std::optional<Sample> second;
    std::vector<Sample> rest;
};
QV_RECORD(Holder, first, second, rest)

std::string reply_text(const auto& value) {
    Json j;
    to_json(j, value);
    return dump_json(j);
}

// A connection on a private database in memory, for rows built by the query itself.
db::Connection memory() {
    return expect_ok(db::Connection::open(":memory:"));
}

Result<Sample> read_one(const std::string& sql) {
    db::Connection conn = memory();
    return db::query_one<Sample>(conn, sql, db::read_row<Sample>);
}

}  // namespace

TEST(Records, ReplyKeysFollowTheFieldsWithNullsAndNestedRecords) {
    const Sample full{"a", "b", 1.5, 2.0, 3, 1LL << 40, true};
    const Sample empty{};
    EXPECT_EQ(reply_text(full),
              R"({"text":"a","maybe_text":"b","real":1.5,"maybe_real":2.0,"small":3,)"
              R"("large":1099511627776,"flag":true})");
    EXPECT_EQ(reply_text(empty),
              R"({"text":"","maybe_text":null,"real":0.0,"maybe_real":null,"small":0,"large":0,)"
              R"("flag":false})");
    const std::string empty_text = reply_text(empty);
    EXPECT_EQ(reply_text(Holder{empty, std::nullopt, {}}),
              R"({"first":)" + empty_text + R"(,"second":null,"rest":[]})");
    EXPECT_EQ(reply_text(Holder{empty, empty, {empty, empty}}),
              R"({"first":)" + empty_text + R"(,"second":)" + empty_text + R"(,"rest":[)" +
                  empty_text + "," + empty_text + "]}");
}

TEST(Records, SelectListNamesTheFieldsInOrder) {
    EXPECT_EQ(db::select_list<Sample>(), "text, maybe_text, real, maybe_real, small, large, flag");
    EXPECT_EQ(db::select_sql<Sample>("FROM t WHERE x = ?", {.table = "t"}),
              "SELECT t.text, t.maybe_text, t.real, t.maybe_real, t.small, t.large, t.flag "
              "FROM t WHERE x = ?");
    EXPECT_EQ(db::select_list<Sample>({.table = "t", .from = {{"maybe_text", "o.name"}}}),
              "t.text, o.name, t.real, t.maybe_real, t.small, t.large, t.flag");
}

TEST(Records, RowReadsEachColumnIntoItsField) {
    const Sample read = expect_ok(read_one("SELECT 'a' AS text, 'b', 1.5, 2, 3, 1099511627776, 7"));
    EXPECT_EQ(read.text, "a");
    EXPECT_EQ(read.maybe_text, "b");
    EXPECT_EQ(read.real, 1.5);
    EXPECT_EQ(read.maybe_real, 2.0);  // a stored integer reads as a number
    EXPECT_EQ(read.small, 3);
    EXPECT_EQ(read.large, 1LL << 40);
    EXPECT_TRUE(read.flag);

    const Sample nulls = expect_ok(read_one("SELECT '', NULL, 0, NULL, 0, 0, 0"));
    EXPECT_EQ(nulls.maybe_text, std::nullopt);
    EXPECT_EQ(nulls.maybe_real, std::nullopt);
    EXPECT_FALSE(nulls.flag);
}

// The first column that does not fit its field is the error, named by its place and its name.
TEST(Records, RowRefusesTheFirstColumnOfAnotherType) {
    const struct {
        const char* sql;
        const char* error;
    } cases[] = {
        {"SELECT NULL AS text, 'b', 1, 2, 3, 4, 1",
         "Invalid column type Null at index: 0, name: text"},
        {"SELECT 'a', 5 AS maybe_text, 1, 2, 3, 4, 1",
         "Invalid column type Integer at index: 1, name: maybe_text"},
        {"SELECT 'a', 'b', 'x' AS real, NULL AS maybe_real, 3, 4, 1",
         "Invalid column type Text at index: 2, name: real"},
        {"SELECT 'a', 'b', 1, 2, 2.5 AS small, 4.5 AS large, 1",
         "Invalid column type Real at index: 4, name: small"},
        {"SELECT 'a', 'b', 1, 2, 4294967296, 4, 1",
         "Integer 4294967296 is out of range at index 4"},
        {"SELECT 'a', 'b', 1, 2, 3, 4, NULL AS flag",
         "Invalid column type Null at index: 6, name: flag"},
    };
    for (const auto& c : cases) EXPECT_EQ(expect_error(read_one(c.sql)), c.error) << c.sql;
}
