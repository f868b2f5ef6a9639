// Migrations, connection conventions, ids and time stamps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "db/db.h"
#include "db/schema_match.h"
#include "test_support.h"

using namespace testing_support;
using ::testing::HasSubstr;

namespace {

// Checks how the database layer creates and upgrades its file, runs statements and scripts, words
// its errors, and makes ids and time stamps. The migration tests start the database through
// run_init, which returns what db::init_db printed, and many compare that with the text built by
// init_lines. Without status_out a failed start fails the test; with it, the caller judges the
// status. To imitate older or damaged files, tests start once, change the file through a
// connection of their own, close it, and start again.
std::string run_init(const std::string& path, Status* status_out = nullptr) {
    ::testing::internal::CaptureStdout();
    Status status = db::init_db(path);
    // Ends the capture before the check below, so that a failure message reaches the real output
    // instead of the captured text.
    std::string out = ::testing::internal::GetCapturedStdout();
    if (status_out)
        *status_out = status;
    else
        EXPECT_TRUE(status.ok()) << status.error();
    return out;
}

// The expected output when migrations first to last are applied. With first above last, as in (1,
// 0), the loop adds nothing and only the closing line remains. The path goes in unescaped, so this
// suits only paths without quotes or backslashes.
std::string init_lines(int first, int last, const std::string& path) {
    std::string out;
    for (int v = first; v <= last; ++v)
        out += "Migration version " + std::to_string(v) + " applied successfully.\n";
    return out + "Database initialized successfully at \"" + path + "\"\n";
}

}  // namespace

TEST(InitDb, FreshFolderGetsAllSevenMigrationsInOrder) {
    TempDir dir;
    // Neither "a" nor "a/b" exists yet, so the start has to make both folders.
    const std::string path = (dir.path() / "a" / "b" / "quirovana.db").string();
    EXPECT_EQ(run_init(path), init_lines(1, 7, path));
    // A second start applies nothing but still reports the path.
    EXPECT_EQ(run_init(path), init_lines(1, 0, path));
}

// The database layer reports a folder it cannot make; ending the start is the start-up step's call.
TEST(InitDb, AFolderThatCannotBeMadeIsAnError) {
    TempDir dir;
    // A plain file stands where a folder is needed, so nothing can be created below it.
    std::ofstream(dir.path() / "file") << "x";
    Status status = ok_status();
    // Passing &status keeps the expected failure from failing the test; the empty output shows
    // that no success line was printed.
    EXPECT_EQ(run_init((dir.path() / "file" / "sub" / "quirovana.db").string(), &status), "");
    EXPECT_EQ(expect_error(status), "Not a directory");
}

TEST(InitDb, PathIsWrittenAsQuotedLiteral) {
    TempDir dir;
    const std::string path = (dir.path() / "with \"quote\" and \\ slash.db").string();
    const std::string out = run_init(path);
    std::string quoted;
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    // Only a part is compared, because the lines of the applied migrations come before this one.
    EXPECT_THAT(out, HasSubstr("Database initialized successfully at \"" + quoted + "\"\n"));
}

class FreshDatabase : public DataFolderTest {};

TEST_F(FreshDatabase, HasSeedServicesSettingsAndNoUser) {
    // The inner SELECT sorts the rows before group_concat joins them. Prices and rates are stored
    // as reals and so print as 50.0, while the duration is an integer and prints as 30.
    EXPECT_EQ(
        scalar(
            "SELECT group_concat(id || ':' || name || ':' || price || ':' || "
            "commission_rate || ':' || duration, '|') FROM (SELECT * FROM services ORDER BY id)"),
        "s1:Corte Premium:50.0:50.0:30|s2:Barba Terapia:35.0:50.0:30|"
        "s3:Sobrancelha:15.0:50.0:30|s4:Combo (Corte + Barba):75.0:50.0:30|"
        "s5:Selante/Progressiva:100.0:50.0:30");
    EXPECT_EQ(scalar("SELECT group_concat(key || '=' || value, ',') FROM "
                     "(SELECT * FROM settings ORDER BY key)"),
              "closing_time=19:00,opening_time=08:00");
    EXPECT_EQ(count("users"), 0);
    EXPECT_EQ(scalar("SELECT group_concat(version, ',') FROM schema_migrations"), "1,2,3,4,5,6,7");
}

TEST_F(FreshDatabase, DeletedSettingsAreNotSeededAgain) {
    exec("DELETE FROM settings");
    // The second start finds every version recorded, so the migration that seeds the settings does
    // not run again and the user's deletion lasts.
    run_init(state_.db_path);
    EXPECT_EQ(count("settings"), 0);
}

// SQLite switches foreign keys on per connection, not per file, so this has to be tested on a
// connection opened the way the program opens them.
TEST_F(FreshDatabase, ForeignKeysAreEnforcedOnEveryConnection) {
    exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('u', 'Ana', 'x', 'admin')");
    exec("INSERT INTO clients (id, name, phone) VALUES ('c', 'Caio', '1')");
    exec(
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
        "VALUES ('a', 'c', 'u', 's1', '2026-01-01 09:00', 30)");
    db::Connection conn = connect();
    // The client 'c' exists and only the user 'nobody' does not, so the refusal comes from
    // user_id.
    auto bad = conn.run(
        "INSERT INTO visits (id, client_id, user_id, visit_date, services, "
        "total_amount, payment_method) VALUES ('v', 'c', 'nobody', 'd', '[]', 1, "
        "'cash')");
    EXPECT_EQ(expect_error(bad), "FOREIGN KEY constraint failed");
    // Deleting a service removes its appointments.
    expect_ok(conn.run("DELETE FROM services WHERE id = 's1'"));
    EXPECT_EQ(count("appointments"), 0);
}

TEST(InitDb, OlderFileGetsOnlyTheMissingMigrations) {
    TempDir dir;
    const std::string path = (dir.path() / "quirovana.db").string();
    run_init(path);
    {
        // The recorded versions decide what the next start runs. The tables and columns have to go
        // as well, or adding them again would fail, as the test after this one shows. The block
        // closes the connection before that start.
        db::Connection conn = expect_ok(db::open_connection(path));
        // Rebuild a file at version 5: drop what 6 and 7 added.
        for (const char* sql : {"DROP TABLE appointments", "DROP TABLE settings",
                                "ALTER TABLE services DROP COLUMN duration",
                                "ALTER TABLE users DROP COLUMN show_in_agenda",
                                "DELETE FROM schema_migrations WHERE version IN (6, 7)"}) {
            expect_ok(conn.execute(sql));
        }
    }
    EXPECT_EQ(run_init(path), init_lines(6, 7, path));
    db::Connection conn = expect_ok(db::open_connection(path));
    auto durations = expect_ok(db::query_all<int32_t>(conn, "SELECT duration FROM services",
                                                      [](db::Statement& s) { return s.int32(0); }));
    // The five seeded services are still there, without duplicates, and each got 30 from the
    // duration column that was added again.
    EXPECT_EQ(durations, std::vector<int32_t>(5, 30));
}

// Removing the record of a migration but not its columns makes the next start run it again and
// fail. The file must then be as it was before that start.
TEST(InitDb, FailingMigrationRollsBackWholly) {
    TempDir dir;
    const std::string path = (dir.path() / "quirovana.db").string();
    run_init(path);
    {
        db::Connection conn = expect_ok(db::open_connection(path));
        // Columns of migration 3 exist, but its version is not recorded; 4..7 neither.
        expect_ok(conn.execute("DELETE FROM schema_migrations WHERE version >= 3"));
    }
    Status status = ok_status();
    const std::string out = run_init(path, &status);
    ASSERT_FALSE(status.ok());
    EXPECT_THAT(status.error(), HasSubstr("duplicate column name: service_commissions"));
    // Nothing is reported as applied when the start fails.
    EXPECT_EQ(out, "");
    db::Connection conn = expect_ok(db::open_connection(path));
    // Versions 1 and 2 were left in the table, and the failed start recorded no other.
    EXPECT_EQ(expect_ok(db::query_one<int64_t>(conn, "SELECT COUNT(*) FROM schema_migrations",
                                               [](db::Statement& s) { return s.int64(0); })),
              2);
}

// Layout, comments, letter case and identifier quotes do not change a statement; literals do.
TEST(NormalizedSql, KeepsOnlyWhatChangesTheSchema) {
    // Tokens come out joined by single spaces, which is why 50.0 becomes "50 . 0". Quotes around
    // an identifier are dropped and a doubled quote inside it becomes one, so "a""b" gives a"b.
    // String literals keep their case, their doubled quotes and anything in them that looks like a
    // comment. A comment that is never closed runs to the end.
    const struct {
        const char* sql;
        const char* normalized;
    } cases[] = {
        {"CREATE TABLE t (\r\n  a TEXT, -- a note\r\n  b INTEGER /* x */\r\n)",
         "create table t ( a text , b integer )"},
        {"create table \"T\" ([a] text,`b` Integer)", "create table t ( a text , b integer )"},
        {"DEFAULT 'Open'", "default 'Open'"},
        {"CHECK (x IN ('a--b', 'it''s /* no */'))", "check ( x in ( 'a--b' , 'it''s /* no */' ) )"},
        {"\"a\"\"b\" DEFAULT 50.0", "a\"b default 50 . 0"},
        {"x -- to the end", "x"},
        {"x /* never closed", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(db::normalized_sql(c.sql), c.normalized) << c.sql;
}

// A script's statements end where SQLite says: a ";" in a literal, a comment or a trigger's body
// does not cut one short, and blanks, comments and empty statements between them run nothing.
TEST(Script, RunsEachStatementWhole) {
    // An in-memory database belongs to its connection, so nothing is left behind for other tests.
    db::Connection conn = expect_ok(db::Connection::open(":memory:"));
    expect_ok(conn.execute_script(
        "-- a note; not a statement\r\n"
        "CREATE TABLE t (v TEXT);\r\n\r\n"
        "INSERT INTO t VALUES ('a;b'); /* c; d */ ;;\n"
        "CREATE TRIGGER copy AFTER INSERT ON t WHEN NEW.v = 'x' BEGIN\n"
        "  INSERT INTO t VALUES ('copy;');\n"
        "END;\n"
        "INSERT INTO t VALUES ('x')\n"
        "-- the end, with no last ';'\n"));
    // 'a;b' goes in before the trigger exists. 'x' then fires it, which adds 'copy;' as the third
    // row; that row does not match NEW.v = 'x', so the copying ends there.
    EXPECT_EQ(expect_ok(db::query_all<std::string>(conn, "SELECT v FROM t ORDER BY rowid",
                                                   [](db::Statement& s) { return s.text(0); })),
              (std::vector<std::string>{"a;b", "x", "copy;"}));
    // Scripts with nothing to run succeed instead of giving an error.
    for (const char* blank : {"", " \r\n\t", "-- only a note", ";"}) {
        expect_ok(conn.execute_script(blank));
    }
}

// A failing statement stops the script: the ones before it have run, none after it. The error
// names the statement (without what follows) and where in it SQLite stopped.
TEST(Script, StopsAtTheFirstFailure) {
    // Offsets count from the start of the failing statement, without the blanks before it: in
    // "SELECT nope FROM t" the unknown name begins at 7. Errors that have no position, such as a
    // wrong number of values or a broken NOT NULL, keep SQLite's plain message. The last case
    // fails when the statement runs rather than when it is prepared, and the row before it stays.
    const struct {
        const char* script;
        const char* error;
        int64_t rows;
    } cases[] = {
        {"INSERT INTO t VALUES (1);\n  SELECT nope FROM t;\nINSERT INTO t VALUES (2);",
         "no such column: nope in SELECT nope FROM t at offset 7", 1},
        {"INSERT INTO t VALUES (1); SELEC 2; INSERT INTO t VALUES (2);",
         "near \"SELEC\": syntax error in SELEC 2 at offset 0", 1},
        {"INSERT INTO t VALUES ('a;b', 3)  ", "table t has 1 columns but 2 values were supplied", 0},
        {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (NULL); INSERT INTO t VALUES (2);",
         "NOT NULL constraint failed: t.v", 1},
    };
    for (const auto& c : cases) {
        // Each case gets a database of its own, so the row count comes from its script alone.
        db::Connection conn = expect_ok(db::Connection::open(":memory:"));
        expect_ok(conn.execute("CREATE TABLE t (v NOT NULL)"));
        EXPECT_EQ(expect_error(conn.execute_script(c.script)), c.error) << c.script;
        EXPECT_EQ(expect_ok(db::query_one<int64_t>(conn, "SELECT COUNT(*) FROM t",
                                                   [](db::Statement& s) { return s.int64(0); })),
                  c.rows)
            << c.script;
    }
}

TEST(DbErrors, EveryFormHasItsText) {
    TempDir dir;
    const std::string path = (dir.path() / "quirovana.db").string();
    run_init(path);
    db::Connection conn = expect_ok(db::open_connection(path));

    EXPECT_EQ(expect_error(conn.prepare("SELEC 1")),
              "near \"SELEC\": syntax error in SELEC 1 at offset 0");
    // query_one treats an empty result as an error; WHERE 0 makes sure there is no row.
    EXPECT_EQ(expect_error(db::query_one<int64_t>(conn, "SELECT 1 WHERE 0",
                                                  [](db::Statement& s) { return s.int64(0); })),
              "Query returned no rows");
    // A NULL read as text is refused rather than turned into an empty string, and the message
    // takes the column's name from its alias.
    EXPECT_EQ(expect_error(db::query_one<std::string>(conn, "SELECT NULL AS birthday",
                                                      [](db::Statement& s) { return s.text(0); })),
              "Invalid column type Null at index: 0, name: birthday");
    // Column indexes start at 0, so index 1 is the 2.5, which is refused rather than cut to 2.
    EXPECT_EQ(expect_error(db::query_one<int32_t>(conn, "SELECT 1, 2.5 AS price",
                                                  [](db::Statement& s) { return s.int32(1); })),
              "Invalid column type Real at index: 1, name: price");

    // A bind that fails (here one parameter too many) stops the statement at its next step,
    // instead of running it with that parameter left NULL.
    EXPECT_EQ(expect_error(conn.run("INSERT INTO settings (key, value) VALUES (?, ?)", "k", "v",
                                    "one too many")),
              "column index out of range");
    // The message alone would not prove that nothing ran, so the table is checked for the row too.
    EXPECT_EQ(
        expect_ok(db::query_one<int64_t>(conn, "SELECT COUNT(*) FROM settings WHERE key = 'k'",
                                         [](db::Statement& s) { return s.int64(0); })),
        0);

    const std::string missing = (dir.path() / "no" / "such" / "folder.db").string();
    // Unlike init_db, open_connection does not make missing folders.
    EXPECT_EQ(expect_error(db::open_connection(missing)),
              "unable to open database file: " + missing);
}

TEST(NewId, IsVersionFourLowerCase) {
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant of a random UUID.
    const std::regex pattern(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = db::new_id();
        EXPECT_TRUE(std::regex_match(id, pattern)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 200 means that no id came twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NowRfc3339, FractionDigitsAndOffset) {
    // The time zone belongs to the whole process, and tzset makes the C library read the changed
    // variable.
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    const std::time_t t = 1767263400;  // 2026-01-01T07:30:00-03:00
    // The fraction has no digits, or 3, 6 or 9, whichever is the fewest that loses nothing:
    // 250000000 ns fits in .250, 250100000 ns needs .250100, and 1 ns needs all nine.
    struct Case {
        long nanos;
        const char* expected;
    } cases[] = {
        {0, "2026-01-01T07:30:00-03:00"},
        {250000000, "2026-01-01T07:30:00.250-03:00"},
        {250100000, "2026-01-01T07:30:00.250100-03:00"},
        {1, "2026-01-01T07:30:00.000000001-03:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(db::format_rfc3339(t, c.nanos), c.expected);
    setenv("TZ", "UTC", 1);
    tzset();
    // The same instant is three hours later on the clock in UTC, and a zero offset is written
    // +00:00, not Z.
    EXPECT_EQ(db::format_rfc3339(t, 0), "2026-01-01T10:30:00+00:00");
    // Removes the setting, so that later tests in this process do not run in the zone chosen here.
    unsetenv("TZ");
    tzset();
}
