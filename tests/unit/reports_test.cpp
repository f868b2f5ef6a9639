// Dashboard figures, reports over text bounds and the commission summary's periods.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/reports.h"
#include "host/command_table.h"
#include "test_support.h"
#include "tests/support/reports_reference.h"

using namespace commands;  // the commands under test

using namespace testing_support;
using ::testing::ElementsAre;

namespace {

// Sets the process's local zone for one test (a POSIX rule, so no zone files are needed).
class LocalZone {
  public:
    // Saves the zone in force before changing it, so the destructor can put it back. setenv's last
    // argument of 1 overwrites a value already set. Without it a TZ from the developer's shell
    // would win.
    explicit LocalZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", rule, 1);
        // The C library caches the zone rules. tzset makes it read TZ again, so that conversions
        // made from here on use the new rule.
        tzset();
    }
    // Restores exactly what was there. A variable that was unset is removed again rather than set
    // to an empty text, because the C library treats those two states differently. The zone
    // belongs to the whole process, so two of these must be nested, never interleaved.
    ~LocalZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Empty when TZ was not set at all, which is different from holding an empty string.
    std::optional<std::string> old_;
};

// POSIX offsets count westwards from Greenwich, so the 3 here means UTC-3. The name in angle
// brackets is only the abbreviation.
constexpr const char* kBrasilia = "<-03>3";
// UTC+1, with summer time from the last Sunday of March to the last Sunday of October, where the
// change back happens at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Builds an instant from UTC fields. timegm ignores TZ, so the result is the same whichever
// LocalZone is active, and a test can state "now" independently of the zone it examines.
std::time_t utc(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

// Turns a result into the JSON text a caller would receive, so one string comparison covers field
// names, field order and number formatting together. A failure becomes a text starting with
// "error: ", which shows up in the mismatch instead of a value being read from a failed result.
template <class T>
std::string answer(const Result<T>& result) {
    if (!result.ok()) return "error: " + result.error();
    return dump_json(host::to_answer(*result));
}

// Returns the top-level keys in the order they appear in the text. This depends on ordered_json,
// since the plain nlohmann::json type sorts its keys and would hide a change of order.
std::vector<std::string> keys_of(const std::string& json_text) {
    const auto parsed = nlohmann::ordered_json::parse(json_text);
    std::vector<std::string> keys;
    for (const auto& item : parsed.items()) keys.push_back(item.key());
    return keys;
}

// Fixture with three users, one client and one closed register. No register is open at the start,
// so a test that wants dashboard figures has to insert its own open one, while 'old' gives the
// other movements a register to belong to.
class Reports : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        exec(
            "INSERT INTO users (id, name, pin_hash, role) VALUES"
            " ('u1', 'Ana', 'x', 'admin'), ('u2', 'Bruno', 'x', 'barber'),"
            " ('u3', 'Carla', 'x', 'barber');"
            "INSERT INTO clients (id, name, phone) VALUES ('c1', 'Caio', '1');"
            "INSERT INTO cash_registers (id, opened_at, initial_amount, status, opened_by) "
            " VALUES ('old', '2024-04-01T08:00:00-03:00', 10, 'closed', 'u1');");
    }

    // Inserts only the visit row. No cash movement is created with it, so a test that needs both
    // sides calls movement() too. The parameters put the commission before the tip, while the
    // column list has the tip first. The texts are pasted into the SQL, so a quote inside one
    // would break the statement.
    void visit(const std::string& user, const std::string& date, double total, double commission,
               double tip) {
        exec(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method, tip_amount, commission_amount) VALUES ('" +
            db::new_id() + "', 'c1', '" + user + "', '" + date + "', '[]', " +
            std::to_string(total) + ", 'cash', " + std::to_string(tip) + ", " +
            std::to_string(commission) + ")");
    }

    // `user` is an id or "NULL".
    void movement(const std::string& register_id, const std::string& type, double amount,
                  const std::string& user, const std::string& at) {
        // NULL has to stay outside quotes. Quoted, it would be the four-letter text 'NULL' instead
        // of a missing user.
        const std::string user_sql = user == "NULL" ? user : "'" + user + "'";
        exec(
            "INSERT INTO cash_transactions (id, register_id, transaction_type, amount, "
            "description, created_at, user_id) VALUES ('" +
            db::new_id() + "', '" + register_id + "', '" + type + "', " + std::to_string(amount) +
            ", 'x', '" + at + "', " + user_sql + ")");
    }
};

// ---- dashboard -----------------------------------------------------------------------------

TEST_F(Reports, DashboardWithoutAnOpenRegisterIsAllZero) {
    // A sale on the closed register, so the zeros below prove that its movements are left out and
    // not merely that the table is empty.
    movement("old", "sale", 80, "u1", "2024-04-01T09:00:00-03:00");
    EXPECT_EQ(
        answer(get_dashboard_metrics(state_)),
        R"({"visits_count":0,"total_revenue":0.0,"active_cash_open":false,"cash_amount":0.0})");
}

TEST_F(Reports, DashboardShowsTheOpenRegistersSalesAndBalance) {
    exec(
        "INSERT INTO cash_registers (id, opened_at, initial_amount, status, opened_by) "
        "VALUES ('open', '2024-05-01T08:00:00-03:00', 50, 'open', 'u1')");
    // A visit of 100 with a tip of 10: its sale movement carries 110.
    visit("u2", "2024-05-01T10:00:00-03:00", 100, 40, 10);
    // The dashboard reads this movement, not the visit: its takings of 110 include the tip, and
    // the balance is the opening 50 plus 110, which gives 160.
    movement("open", "sale", 110, "u2", "2024-05-01T10:00:00-03:00");
    movement("old", "sale", 999, "u2", "2024-05-01T10:00:00-03:00");  // another register
    EXPECT_EQ(
        answer(get_dashboard_metrics(state_)),
        R"({"visits_count":1,"total_revenue":110.0,"active_cash_open":true,"cash_amount":160.0})");

    // The custom report reads the visits instead, so the same sale appears as 100 of revenue with
    // the tip of 10 kept apart. The shop's share is revenue less commission, 100 - 40 = 60, and
    // the tip does not enter it.
    const CustomReport day = expect_ok(get_custom_report(
        state_, std::nullopt, "2024-05-01T00:00:00-03:00", "2024-05-01T23:59:59-03:00"));
    EXPECT_EQ(day.revenue, 100);
    EXPECT_EQ(day.commission, 40);
    EXPECT_EQ(day.tips, 10);
    EXPECT_EQ(day.shop, 60);

    // A withdrawal lowers the balance but not the takings; an entry raises the balance.
    movement("open", "withdrawal", 30, "u2", "2024-05-01T11:00:00-03:00");
    // The balance becomes 50 + 110 - 30 + 5 = 135. Neither movement is a sale, so the count stays
    // at 1 and the takings at 110.
    movement("open", "entry", 5, "NULL", "2024-05-01T11:00:00-03:00");
    const DashboardMetrics after = expect_ok(get_dashboard_metrics(state_));
    EXPECT_EQ(after.visits_count, 1);
    EXPECT_EQ(after.total_revenue, 110);
    EXPECT_EQ(after.cash_amount, 135);
}

// No visit is inserted here, yet the count is 3: visits_count counts the open register's sale
// movements. The register was opened the day before two of them, which shows that the limit is the
// register and not the calendar day.
TEST_F(Reports, DashboardCountsEverySaleOfTheOpenRegisterWhateverTheDay) {
    exec(
        "INSERT INTO cash_registers (id, opened_at, initial_amount, status, opened_by) "
        "VALUES ('open', '2024-04-30T08:00:00-03:00', 0, 'open', 'u1')");
    movement("open", "sale", 10, "u1", "2024-04-30T18:00:00-03:00");
    movement("open", "sale", 20, "u1", "2024-05-01T09:00:00-03:00");
    movement("open", "sale", 30, "u2", "2024-05-01T10:00:00-03:00");
    const DashboardMetrics m = expect_ok(get_dashboard_metrics(state_));
    EXPECT_EQ(m.visits_count, 3);
    EXPECT_EQ(m.total_revenue, 60);
    EXPECT_EQ(m.cash_amount, 60);
    EXPECT_TRUE(m.active_cash_open);
}

// ---- custom report -------------------------------------------------------------------------

TEST_F(Reports, ReportEndBoundExcludesAStampWithAFractionInItsLastSecond) {
    // Stamps are compared as texts and both bounds are inclusive. In the last second, the '.' of
    // "59.500" sorts after the '-' of "59-03:00", so that stamp lies past the end bound. What
    // remains is 10 + 20 + 80 = 110, with commission 1 + 2 + 8 = 11.
    visit("u1", "2024-05-01T09:00:00-03:00", 10, 1, 0);
    visit("u1", "2024-05-01T23:59:59-03:00", 20, 2, 0);
    visit("u1", "2024-05-01T23:59:59.500-03:00", 40, 4, 0);
    visit("u1", "2024-05-01T00:00:00-03:00", 80, 8, 0);  // the start bound itself
    visit("u1", "2024-04-30T23:59:59.999-03:00", 160, 16, 0);
    const CustomReport r = expect_ok(get_custom_report(
        state_, std::nullopt, "2024-05-01T00:00:00-03:00", "2024-05-01T23:59:59-03:00"));
    EXPECT_EQ(r.revenue, 110);
    EXPECT_EQ(r.commission, 11);
}

// The visits go in with u2 first, but the lines follow the users table, so Ana comes before Bruno.
// Carla has no rows and still gets a line of zeros.
TEST_F(Reports, ReportWithoutFilterHasOneLinePerUserInTableOrder) {
    visit("u2", "2024-05-01T10:00:00-03:00", 100, 40, 10);
    visit("u1", "2024-05-01T11:00:00-03:00", 50, 25, 0);
    movement("old", "withdrawal", 30, "u2", "2024-05-01T12:00:00-03:00");
    // A withdrawal without a user counts in the total and on nobody's line: 30 + 7 = 37 overall,
    // while the lines show only Bruno's 30. The entry and the sale of 500 below are not
    // withdrawals and must leave no trace.
    movement("old", "withdrawal", 7, "NULL", "2024-05-01T12:00:00-03:00");
    movement("old", "entry", 500, "u2", "2024-05-01T12:00:00-03:00");
    movement("old", "sale", 500, "u2", "2024-05-01T12:00:00-03:00");
    // The end "2024-05-02" takes in the whole of 1 May, because every stamp of that day sorts
    // before it. Stamps of 2 May are longer texts with the same beginning, so they sort after it.
    const std::string reply =
        answer(get_custom_report(state_, std::nullopt, "2024-05-01", "2024-05-02"));
    EXPECT_EQ(
        reply,
        R"({"start_date":"2024-05-01","end_date":"2024-05-02","filter_user_name":null,)"
        R"("revenue":150.0,"commission":65.0,"tips":10.0,"shop":85.0,"withdrawals":37.0,)"
        R"("barber_breakdown":[)"
        R"({"user_id":"u1","user_name":"Ana","revenue":50.0,"commission":25.0,"tips":0.0,"withdrawals":0.0},)"
        R"({"user_id":"u2","user_name":"Bruno","revenue":100.0,"commission":40.0,"tips":10.0,"withdrawals":30.0},)"
        R"({"user_id":"u3","user_name":"Carla","revenue":0.0,"commission":0.0,"tips":0.0,"withdrawals":0.0}]})");
}

// With a filter, the totals already are that user's figures, so the breakdown stays empty instead
// of repeating them. The other user's visit and withdrawal are there to be left out.
TEST_F(Reports, ReportWithAFilterCountsOnlyThatUser) {
    visit("u2", "2024-05-01T10:00:00-03:00", 100, 40, 10);
    visit("u1", "2024-05-01T11:00:00-03:00", 50, 25, 0);
    movement("old", "withdrawal", 30, "u2", "2024-05-01T12:00:00-03:00");
    movement("old", "withdrawal", 7, "u1", "2024-05-01T12:00:00-03:00");
    const CustomReport r =
        expect_ok(get_custom_report(state_, std::string("u2"), "2024-05-01", "2024-05-02"));
    EXPECT_EQ(r.filter_user_name, std::optional<std::string>("Bruno"));
    EXPECT_EQ(r.revenue, 100);
    EXPECT_EQ(r.shop, 60);
    EXPECT_EQ(r.withdrawals, 30);
    EXPECT_TRUE(r.barber_breakdown.empty());
}

// An id that matches no user is answered with zeros and a null name, not with an error. The visit
// of u1 shows that an unknown id does not fall back to everybody's figures.
TEST_F(Reports, ReportForAnUnknownUserIsZeroWithNoNameAndNoLines) {
    visit("u1", "2024-05-01T11:00:00-03:00", 50, 25, 0);
    EXPECT_EQ(answer(get_custom_report(state_, std::string("ghost"), "2024-05-01", "2024-05-02")),
              R"({"start_date":"2024-05-01","end_date":"2024-05-02","filter_user_name":null,)"
              R"("revenue":0.0,"commission":0.0,"tips":0.0,"shop":0.0,"withdrawals":0.0,)"
              R"("barber_breakdown":[]})");
}

TEST_F(Reports, BoundsAreComparedAsTextsWithoutBeingChecked) {
    visit("u1", "2024-05-01T11:00:00-03:00", 50, 25, 0);
    // The first pair is reversed, and the second starts after the visit because "2024-05-01T"
    // sorts before "2024-05-02". Both must give zero rather than an error.
    const std::pair<const char*, const char*> empty[] = {{"b", "a"}, {"2024-05-02", "z"}};
    for (const auto& [start, end] : empty) {
        EXPECT_EQ(expect_ok(get_custom_report(state_, std::nullopt, start, end)).revenue, 0);
    }
    // An empty text sorts before every stamp and "~" after every digit. In the second pair,
    // "2024-05" is a prefix of the stamp and so sorts before it, while 'U' comes just after the
    // 'T' that follows the date.
    const std::pair<const char*, const char*> whole[] = {{"", "~"}, {"2024-05", "2024-05-01U"}};
    for (const auto& [start, end] : whole) {
        EXPECT_EQ(expect_ok(get_custom_report(state_, std::nullopt, start, end)).revenue, 50);
    }
}

// ---- commission summary --------------------------------------------------------------------

TEST(SummaryPeriods, WeekStartsOnMondayAndMonthOnDayOneAtLocalMidnight) {
    LocalZone zone(kBrasilia);
    struct Case {
        const char* what;
        std::time_t now;
        const char* today;
        const char* week;
        const char* month;
    };
    // Each instant is given in UTC and is three hours earlier on the local clock. The Sunday must
    // go back six days to 29 April, not forward to the next Monday. The Monday is 00:30 local
    // time, and day 1 is midnight itself, which already belongs to the new day. 02:59 UTC on 2
    // October is still 23:59 on the 1st.
    const Case cases[] = {
        {"a Sunday", utc(2024, 5, 5, 15, 0), "2024-05-05T00:00:00-03:00",
         "2024-04-29T00:00:00-03:00", "2024-05-01T00:00:00-03:00"},
        {"a Monday", utc(2024, 5, 6, 3, 30), "2024-05-06T00:00:00-03:00",
         "2024-05-06T00:00:00-03:00", "2024-05-01T00:00:00-03:00"},
        {"day 1, a Wednesday", utc(2024, 5, 1, 3, 0), "2024-05-01T00:00:00-03:00",
         "2024-04-29T00:00:00-03:00", "2024-05-01T00:00:00-03:00"},
        {"late evening, already tomorrow in UTC", utc(2024, 10, 2, 2, 59),
         "2024-10-01T00:00:00-03:00", "2024-09-30T00:00:00-03:00", "2024-10-01T00:00:00-03:00"},
        {"a week across the new year", utc(2025, 1, 2, 12, 0), "2025-01-02T00:00:00-03:00",
         "2024-12-30T00:00:00-03:00", "2025-01-01T00:00:00-03:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const reports::PeriodStarts starts = reports::period_starts(c.now);
        EXPECT_EQ(starts.today, c.today);
        EXPECT_EQ(starts.week, c.week);
        EXPECT_EQ(starts.month, c.month);
    }
}

TEST(SummaryPeriods, EachStartCarriesTheOffsetOfItsOwnMidnight) {
    LocalZone zone(kCentralEurope);
    // Sunday 31 March 2024, noon summer time: that day's midnight was still winter time.
    const reports::PeriodStarts starts = reports::period_starts(utc(2024, 3, 31, 10, 0));
    EXPECT_EQ(starts.today, "2024-03-31T00:00:00+01:00");
    EXPECT_EQ(starts.week, "2024-03-25T00:00:00+01:00");
    EXPECT_EQ(starts.month, "2024-03-01T00:00:00+01:00");
    // In the following week every midnight falls in summer time, so the offset becomes +02:00.
    // Putting the offset of "now" on each start would pass here but be an hour out for the Sunday
    // above.
    const reports::PeriodStarts april = reports::period_starts(utc(2024, 4, 3, 10, 0));
    EXPECT_EQ(april.today, "2024-04-03T00:00:00+02:00");
    EXPECT_EQ(april.week, "2024-04-01T00:00:00+02:00");
}

// Rows placed on and around the period starts, with a fixed "now", so that each total shows which
// rows its period took in.
class Summary : public Reports {
  protected:
    void SetUp() override {
        Reports::SetUp();
        // Thursday 2 May 2024: the week began on Monday 29 April, in the month before.
        visit("u1", "2024-05-02T10:00:00-03:00", 100, 40, 10);
        // Counts in the week but not in the month, because the week reaches back into April.
        visit("u2", "2024-04-29T00:00:00-03:00", 50, 20, 0);       // week start, exactly
        visit("u2", "2024-05-01T00:00:00-03:00", 30, 10, 0);       // month start, exactly
        // Its revenue of 1000 would stand out in any total that wrongly took it in, since it lies
        // just before all three periods.
        visit("u1", "2024-04-28T23:59:59.999-03:00", 1000, 1, 1);  // the Sunday before
        visit("u1", "2024-06-10T10:00:00-03:00", 7, 0, 0);         // later than now still counts
        movement("old", "withdrawal", 30, "u1", "2024-05-02T09:00:00-03:00");
        movement("old", "withdrawal", 5, "NULL", "2024-05-02T09:00:00-03:00");
        // Inside the week but before 1 May, so it separates the weekly withdrawals of 47 from the
        // monthly 35.
        movement("old", "withdrawal", 12, "u2", "2024-04-30T09:00:00-03:00");
        movement("old", "entry", 1000, "u1", "2024-05-02T09:00:00-03:00");
        movement("old", "sale", 1000, "u1", "2024-05-02T09:00:00-03:00");
    }

    // A member rather than a local, so the zone is set before SetUp runs and stays in force until
    // the fixture is destroyed after the test.
    LocalZone zone_{kBrasilia};
    // Noon on Thursday 2 May in the local zone.
    const std::time_t now_ = utc(2024, 5, 2, 15, 0);
};

TEST_F(Summary, FiguresOfTodayTheWeekAndTheMonthWithOneLinePerUser) {
    EXPECT_EQ(
        answer(reports::commission_summary_at(state_, std::nullopt, now_)),
        R"({"today_revenue":107.0,"today_commission":40.0,"today_tips":10.0,"today_shop":67.0,"today_withdrawals":35.0,)"
        R"("week_revenue":187.0,"week_commission":70.0,"week_tips":10.0,"week_shop":117.0,"week_withdrawals":47.0,)"
        R"("month_revenue":137.0,"month_commission":50.0,"month_tips":10.0,"month_shop":87.0,"month_withdrawals":35.0,)"
        R"("barber_breakdown":[)"
        R"({"user_id":"u1","user_name":"Ana","month_revenue":107.0,"month_commission":40.0,"month_tips":10.0,"month_withdrawals":30.0},)"
        R"({"user_id":"u2","user_name":"Bruno","month_revenue":30.0,"month_commission":10.0,"month_tips":0.0,"month_withdrawals":0.0},)"
        R"({"user_id":"u3","user_name":"Carla","month_revenue":0.0,"month_commission":0.0,"month_tips":0.0,"month_withdrawals":0.0}]})");
}

TEST_F(Summary, AFilterCountsOnlyThatUserAndListsNoLines) {
    // For u2 the week has 50 + 30 = 80 of revenue and 20 + 10 = 30 of commission, leaving 50 for
    // the shop. The month keeps only the 30 of 1 May, and the withdrawal of 12 on 30 April drops
    // out of it.
    const CommissionSummary s = expect_ok(reports::commission_summary_at(state_, "u2", now_));
    EXPECT_EQ(s.today_revenue, 0);
    EXPECT_EQ(s.week_revenue, 80);
    EXPECT_EQ(s.week_commission, 30);
    EXPECT_EQ(s.week_shop, 50);
    EXPECT_EQ(s.week_withdrawals, 12);
    EXPECT_EQ(s.month_revenue, 30);
    EXPECT_EQ(s.month_withdrawals, 0);
    EXPECT_TRUE(s.barber_breakdown.empty());

    const CommissionSummary ghost =
        expect_ok(reports::commission_summary_at(state_, "ghost", now_));
    // Compared as JSON texts, so every field is covered at once: an unknown user gets the same
    // reply as a summary nobody has filled in.
    EXPECT_EQ(answer(Result<CommissionSummary>(ghost)),
              answer(Result<CommissionSummary>(CommissionSummary{})));
}

// ---- through the command table -------------------------------------------------------------

TEST_F(Reports, ThroughTheCommandTable) {
    visit("u1", "2024-05-01T11:00:00-03:00", 50, 25, 0);
    const auto report = call_command(state_, "get_custom_report",
                                     R"({"startDate":"2024-05-01","endDate":"2024-05-02"})");
    ASSERT_TRUE(report.ok) << report.json;
    EXPECT_THAT(keys_of(report.json),
                ElementsAre("start_date", "end_date", "filter_user_name", "revenue", "commission",
                            "tips", "shop", "withdrawals", "barber_breakdown"));
    // One line for each of the three users, although only u1 has a visit.
    EXPECT_EQ(nlohmann::json::parse(report.json)["barber_breakdown"].size(), 3u);

    const auto filtered =
        call_command(state_, "get_custom_report",
                     R"({"filterUserId":"u1","startDate":"2024-05-01","endDate":"2024-05-02"})");
    EXPECT_EQ(nlohmann::json::parse(filtered.json)["filter_user_name"], "Ana");

    // The start is not a date either, but bounds are never checked as dates, so the complaint is
    // about the absent key.
    const auto missing = call_command(state_, "get_custom_report", R"({"startDate":"x"})");
    EXPECT_FALSE(missing.ok);
    EXPECT_THAT(missing.json, ::testing::HasSubstr("missing required key endDate"));

    const auto summary = call_command(state_, "get_commission_summary", R"({"filterUserId":null})");
    ASSERT_TRUE(summary.ok) << summary.json;
    const auto summary_keys = keys_of(summary.json);
    // Three periods of five figures each, plus the breakdown. Index 5 is therefore the first
    // figure of the week and index 14 the last one of the month.
    ASSERT_EQ(summary_keys.size(), 16u);
    EXPECT_EQ(summary_keys.front(), "today_revenue");
    EXPECT_EQ(summary_keys[5], "week_revenue");
    EXPECT_EQ(summary_keys[14], "month_withdrawals");
    EXPECT_EQ(summary_keys.back(), "barber_breakdown");
    // Parsed as ordered_json before being dumped again, because a plain json value would sort the
    // keys on the way.
    EXPECT_THAT(keys_of(nlohmann::ordered_json::parse(summary.json)["barber_breakdown"][0].dump()),
                ElementsAre("user_id", "user_name", "month_revenue", "month_commission",
                            "month_tips", "month_withdrawals"));

    const auto dashboard = call_command(state_, "get_dashboard_metrics", "{}");
    EXPECT_THAT(keys_of(dashboard.json),
                ElementsAre("visits_count", "total_revenue", "active_cash_open", "cash_amount"));
}

// ---- the single pass against one query per period and per user -----------------------------

class SamePlanReplies : public DataFolderTest {};

// Compares the single pass with reference functions on the same random data. Adding doubles in
// another order can change the last digits, so equal texts require equal order as well as equal
// rows.
TEST_F(SamePlanReplies, OnRandomShopsEveryReplyEqualsTheOneQueryPerUserPlan) {
    LocalZone zone(kBrasilia);
    const std::time_t now = utc(2024, 5, 2, 15, 0);
    std::vector<std::string> users;
    ASSERT_TRUE(
        reports_reference::fill_random_shop(state_, {6, 3000, 1500, 60, 42}, now, &users).ok());
    // Rowids spread apart, rewritten and at both ends of their range: the pass must still add
    // the rows in the order the SUM queries do.
    exec(
        "UPDATE visits SET rowid = -rowid; UPDATE visits SET rowid = -rowid * 40 + 7;"
        "UPDATE cash_transactions SET rowid = -rowid;"
        "UPDATE cash_transactions SET rowid = -rowid * 60;"
        // and reach both ends of the rowid range
        "UPDATE visits SET rowid = 9223372036854775807 "
        " WHERE rowid = (SELECT max(rowid) FROM visits);"
        "UPDATE cash_transactions SET rowid = -9223372036854775808 "
        " WHERE rowid = (SELECT min(rowid) FROM cash_transactions);");

    // Everybody, two existing users and an id that belongs to nobody.
    std::vector<std::optional<std::string>> filters = {std::nullopt, users[0], users[3], "ghost"};
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter.value_or("no filter"));
        // Besides now, 23 April, which has many rows after it, and 1 June, when today and the
        // month start at the same midnight.
        for (const std::time_t at : {now, now - 9 * 86400, now + 86400 * 30}) {
            EXPECT_EQ(answer(reports::commission_summary_at(state_, filter, at)),
                      answer(reports_reference::commission_summary(state_, filter, at)));
        }
        // A recent span, one day, bounds that take in everything, a whole year by prefix and a
        // reversed pair that takes in nothing.
        const std::pair<std::string, std::string> ranges[] = {
            {db::format_rfc3339(now - 30 * 86400, 0), db::format_rfc3339(now, 0)},
            {"2024-04-10T00:00:00-03:00", "2024-04-10T23:59:59-03:00"},
            {"", "~"},
            {"2024", "2025"},
            {"z", "a"},
        };
        for (const auto& [start, end] : ranges) {
            EXPECT_EQ(answer(get_custom_report(state_, filter, start, end)),
                      answer(reports_reference::custom_report(state_, filter, start, end)));
        }
    }
}

// The single pass adds doubles one by one in table order; that equals SUM() only as long as the
// linked SQLite adds plainly too (3.43 made SUM() compensated). This fails when that changes.
TEST(SqlSumTest, PlainAdditionInTableOrderEqualsTheDatabaseSum) {
    TempDir dir;
    const std::string path = (dir.path() / "sum.db").string();
    // Declared after the folder, so the connection is destroyed before it.
    db::Connection conn = expect_ok(db::open_connection(path));
    ASSERT_TRUE(conn.execute("CREATE TABLE t (x REAL)").ok());
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int64_t> cents(-100000, 10000000);
    double sum = 0;
    // One transaction around all the inserts, since otherwise SQLite would commit each row
    // separately and the test would be much slower.
    ASSERT_TRUE(conn.execute("BEGIN").ok());
    for (int i = 0; i < 5000; ++i) {
        // Every 97th value is huge, starting with 1e15 for i = 0, among amounts between -1000.00
        // and 100000.00. The mix of sizes forces rounding, so a different way of adding is likely
        // to show.
        const double value = i % 97 == 0 ? 1e15 / (i + 1) : static_cast<double>(cents(rng)) / 100;
        ASSERT_TRUE(conn.run("INSERT INTO t VALUES (?)", value).ok());
        sum += value;
    }
    // A large value, a small one and the large one taken away: a compensated sum keeps the 1.
    for (const double value : {1e16, 1.0, -1e16}) {
        ASSERT_TRUE(conn.run("INSERT INTO t VALUES (?)", value).ok());
        // Near 1e16 neighbouring doubles are 2 apart, so a plain sum cannot hold the added 1
        // exactly.
        sum += value;
    }
    ASSERT_TRUE(conn.execute("COMMIT").ok());
    const double expected = expect_ok(db::query_one<double>(
        conn, "SELECT COALESCE(SUM(x), 0.0) FROM t", [](db::Statement& s) { return s.real(0); }));
    // Exact equality on purpose: a tolerance would hide the very rounding difference this test
    // looks for.
    EXPECT_EQ(sum, expected);
}

}  // namespace
