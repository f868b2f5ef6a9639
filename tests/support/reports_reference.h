// The straightforward way to compute the reports: one SUM query per period, then two more per
// user. It is the yardstick of the single-pass version in src/commands/reports.cpp: the
// benchmark times both and the unit tests check that they reply the same.
#pragma once

#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/reports.h"
#include "db/db.h"

namespace reports_reference {

using namespace commands;

// Computes a custom report for a date range and a commission summary for the current periods by
// sending the database a separate SUM query per figure group, and fills a database with random
// data to run them on. A query starts as one of the two SQL texts, gets its date condition from a
// "between" or "since" helper, and reaches sum_row, which adds the user filter, binds and steps.
// The typed helpers then read the columns of that row. Both report functions open their own
// connection and take the shop-wide figures first; the breakdown by user follows only when no user
// filter is given. Errors travel up through the QV_TRY macros, so a failed sum ends the report.
struct VisitSums {
    double revenue = 0;
    double commission = 0;
    double tips = 0;
};

// Prepares one sum query, narrowed to `user_id` when given, and steps to its one row.
template <class... Bounds>
Result<db::Statement> sum_row(db::Connection& conn, std::string sql,
                              const std::optional<std::string>& user_id, const Bounds&... bounds) {
    // The filter is glued to the end of the text, so `sql` must already hold a WHERE clause and
    // nothing that has to come after one, such as ORDER BY.
    if (user_id) sql += " AND user_id = ?";
    QV_TRY_ASSIGN(db::Statement stmt, conn.prepare(sql));
    // The user's placeholder was appended last, so its value is bound after the bounds. Any other
    // order would put the id where a date is expected.
    if (user_id)
        stmt.bind_all(bounds..., *user_id);
    else
        stmt.bind_all(bounds...);
    // A SUM without GROUP BY yields one row even when nothing matches, so an empty period is not
    // an error here.
    QV_TRY(db::expect_row(stmt));
    return stmt;
}

// Reads columns 0, 1 and 2 as revenue, commission and tips. The SELECT list of kVisitSums has to
// keep that order, since nothing else ties a column to its field.
template <class... Bounds>
Result<VisitSums> sum_visits(db::Connection& conn, std::string sql,
                             const std::optional<std::string>& user_id, const Bounds&... bounds) {
    QV_TRY_ASSIGN(db::Statement stmt, sum_row(conn, std::move(sql), user_id, bounds...));
    VisitSums sums;
    QV_TRY_ASSIGN(sums.revenue, stmt.real(0));
    QV_TRY_ASSIGN(sums.commission, stmt.real(1));
    QV_TRY_ASSIGN(sums.tips, stmt.real(2));
    return sums;
}

template <class... Bounds>
Result<double> sum_withdrawals(db::Connection& conn, std::string sql,
                               const std::optional<std::string>& user_id, const Bounds&... bounds) {
    QV_TRY_ASSIGN(db::Statement stmt, sum_row(conn, std::move(sql), user_id, bounds...));
    return stmt.real(0);
}

// SUM over no rows is NULL; COALESCE turns it into 0.0 so that real() finds a number. The text
// ends before any WHERE, so the helpers add the whole clause, and the trailing blank keeps it
// apart from the table name.
constexpr const char* kVisitSums =
    "SELECT COALESCE(SUM(total_amount), 0.0), COALESCE(SUM(commission_amount), 0.0), "
    "COALESCE(SUM(tip_amount), 0.0) FROM visits ";
// Carries its own WHERE, so the helpers continue it with AND. Movements of other types, such as
// sales, stay out of the sum.
constexpr const char* kWithdrawalSum =
    "SELECT COALESCE(SUM(amount), 0.0) FROM cash_transactions "
    "WHERE transaction_type = 'withdrawal' ";

// Both ends are inclusive. The bounds are bound as text: an end of just "2024-05-31" sorts before
// "2024-05-31T10:00:00" and leaves that visit out.
inline Result<VisitSums> sum_visits_between(db::Connection& conn, const std::string& start,
                                            const std::string& end,
                                            const std::optional<std::string>& user_id) {
    return sum_visits(conn, std::string(kVisitSums) + "WHERE visit_date >= ? AND visit_date <= ?",
                      user_id, start, end);
}
inline Result<double> sum_withdrawals_between(db::Connection& conn, const std::string& start,
                                              const std::string& end,
                                              const std::optional<std::string>& user_id) {
    return sum_withdrawals(conn,
                           std::string(kWithdrawalSum) + "AND created_at >= ? AND created_at <= ?",
                           user_id, start, end);
}
// There is no upper bound, so visits stamped later than the present moment count too.
// fill_random_shop creates some of those.
inline Result<VisitSums> sum_visits_since(db::Connection& conn, const std::string& start,
                                          const std::optional<std::string>& user_id) {
    return sum_visits(conn, std::string(kVisitSums) + "WHERE visit_date >= ?", user_id, start);
}
inline Result<double> sum_withdrawals_since(db::Connection& conn, const std::string& start,
                                            const std::optional<std::string>& user_id) {
    return sum_withdrawals(conn, std::string(kWithdrawalSum) + "AND created_at >= ?", user_id,
                           start);
}

struct IdName {
    std::string id;
    std::string name;
};
// Without ORDER BY the users come in whatever order the database returns them, and the breakdowns
// keep that order. Users with no visits are included and get zeros.
inline Result<std::vector<IdName>> all_users(db::Connection& conn) {
    return db::query_all<IdName>(conn, "SELECT id, name FROM users",
                                 [](db::Statement& s) -> Result<IdName> {
                                     QV_TRY_ASSIGN(std::string id, s.text(0));
                                     QV_TRY_ASSIGN(std::string name, s.text(1));
                                     return IdName{id, name};
                                 });
}

inline Result<CustomReport> custom_report(const app::AppState& state,
                                          const std::optional<std::string>& filter_user_id,
                                          const std::string& start, const std::string& end) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The values are positional: the range, no user name yet, five zero figures and an empty
    // breakdown. Reordering the fields of CustomReport would silently shift them.
    CustomReport report{start, end, std::nullopt, 0, 0, 0, 0, 0, {}};
    QV_TRY_ASSIGN(VisitSums visits, sum_visits_between(conn, start, end, filter_user_id));
    QV_TRY_ASSIGN(report.withdrawals, sum_withdrawals_between(conn, start, end, filter_user_id));
    report.revenue = visits.revenue;
    report.commission = visits.commission;
    report.tips = visits.tips;
    // The shop's share leaves tips and withdrawals out: revenue 100, commission 40 and tips 10
    // give 60.
    report.shop = visits.revenue - visits.commission;
    if (filter_user_id) {
        QV_TRY_ASSIGN(db::Statement lookup, conn.prepare("SELECT name FROM users WHERE id = ?"));
        lookup.bind_all(*filter_user_id);
        // The name is optional. An unknown id or a failed step leaves filter_user_name empty and
        // the sums are still returned, unlike the queries above, whose errors end the report.
        const auto has_row = lookup.step();
        if (has_row.ok() && *has_row) {
            auto name = lookup.text(0);
            if (name.ok()) report.filter_user_name = *name;
        }
        return report;
    }
    QV_TRY_ASSIGN(std::vector<IdName> users, all_users(conn));
    for (const IdName& user : users) {
        // The id turns into a filled optional, which switches the user filter on. With 20 users
        // the loop runs 40 queries, on top of two for the totals and one for the user list.
        QV_TRY_ASSIGN(VisitSums v, sum_visits_between(conn, start, end, user.id));
        QV_TRY_ASSIGN(double w, sum_withdrawals_between(conn, start, end, user.id));
        // A withdrawal stored without a user is part of report.withdrawals but of no row here, so
        // the rows can add up to less than the total.
        report.barber_breakdown.push_back({user.id, user.name, v.revenue, v.commission, v.tips, w});
    }
    return report;
}

inline Result<CommissionSummary> commission_summary(
    const app::AppState& state, const std::optional<std::string>& filter_user_id, std::time_t now) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The three starts derive from the one `now` passed in, so a run across midnight cannot mix
    // two days, and a caller can repeat it with the same instant.
    const reports::PeriodStarts starts = reports::period_starts(now);
    QV_TRY_ASSIGN(VisitSums today, sum_visits_since(conn, starts.today, filter_user_id));
    QV_TRY_ASSIGN(VisitSums week, sum_visits_since(conn, starts.week, filter_user_id));
    QV_TRY_ASSIGN(VisitSums month, sum_visits_since(conn, starts.month, filter_user_id));
    QV_TRY_ASSIGN(double today_w, sum_withdrawals_since(conn, starts.today, filter_user_id));
    QV_TRY_ASSIGN(double week_w, sum_withdrawals_since(conn, starts.week, filter_user_id));
    QV_TRY_ASSIGN(double month_w, sum_withdrawals_since(conn, starts.month, filter_user_id));
    CommissionSummary s;
    s.today_revenue = today.revenue;
    s.today_commission = today.commission;
    s.today_tips = today.tips;
    s.today_shop = today.revenue - today.commission;
    s.today_withdrawals = today_w;
    s.week_revenue = week.revenue;
    s.week_commission = week.commission;
    s.week_tips = week.tips;
    s.week_shop = week.revenue - week.commission;
    s.week_withdrawals = week_w;
    s.month_revenue = month.revenue;
    s.month_commission = month.commission;
    s.month_tips = month.tips;
    s.month_shop = month.revenue - month.commission;
    s.month_withdrawals = month_w;
    // A filtered summary ends here with an empty breakdown; no user name is looked up.
    if (filter_user_id) return s;
    QV_TRY_ASSIGN(std::vector<IdName> users, all_users(conn));
    for (const IdName& user : users) {
        // The breakdown covers the month alone; today and week have no figures per user.
        QV_TRY_ASSIGN(VisitSums v, sum_visits_since(conn, starts.month, user.id));
        QV_TRY_ASSIGN(double w, sum_withdrawals_since(conn, starts.month, user.id));
        s.barber_breakdown.push_back({user.id, user.name, v.revenue, v.commission, v.tips, w});
    }
    return s;
}

// What a shop's database looks like after a while: users, clients, one register per day, visits
// in cents with tips and commissions, movements of every type (some withdrawals without a user),
// stamped at random instants of the `days` before `now` (and a few just after), with and without
// a fraction of a second. Also ids in `user_ids`, in table order.
struct RandomShop {
    // Must be at least 1: the first user opens the registers, and visits draw their professional
    // from this list.
    int users = 20;
    int visits = 1000;
    int movements = 500;
    int days = 400;
    // Repeats the same draws on one toolchain. The standard leaves open how the distribution maps
    // numbers and in which order call arguments are evaluated, so another compiler may produce
    // other rows.
    unsigned seed = 1;
};
// Inserts users, clients and registers first because visits and movements pick their ids from
// those lists. One transaction holds it all, and `user_ids` is written only after the commit, so a
// failure leaves it untouched.
inline Status fill_random_shop(const app::AppState& state, const RandomShop& shape, std::time_t now,
                               std::vector<std::string>* user_ids = nullptr) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    std::mt19937_64 rng(shape.seed);
    auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    auto stamp = [&] {
        // A negative draw lands up to an hour after `now`. The product is taken in 64 bits because
        // 86400 times more than 24,855 days would overflow a 32-bit int.
        const std::time_t t = now - pick(-3600, int64_t{shape.days} * 86400);
        // One draw in three is a whole second. The others get milliseconds: 250 becomes
        // 250,000,000 nanoseconds.
        const long nanos = pick(0, 2) == 0 ? 0 : static_cast<long>(pick(0, 999)) * 1000000;
        return db::format_rfc3339(t, nanos);
    };
    // Draws whole cents and then divides, so 2000 to 25000 means 20.00 to 250.00.
    auto cents = [&](int64_t lo, int64_t hi) { return static_cast<double>(pick(lo, hi)) / 100; };

    QV_TRY(conn.execute("BEGIN"));
    std::vector<std::string> users;
    for (int i = 0; i < shape.users; ++i) {
        users.push_back(db::new_id());
        QV_TRY(conn.run("INSERT INTO users (id, name, pin_hash, role) VALUES (?, ?, 'x', ?)",
                        users.back(), "Profissional " + std::to_string(i),
                        i == 0 ? "admin" : "barber"));
    }
    std::vector<std::string> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(db::new_id());
        QV_TRY(conn.run("INSERT INTO clients (id, name, phone) VALUES (?, ?, '11999990000')",
                        clients.back(), "Cliente " + std::to_string(i)));
    }
    std::vector<std::string> registers;
    // Half as many registers as days, plus one: 400 days give 201. The extra one keeps the list
    // from being empty when `days` is 0 or 1.
    for (int i = 0; i < shape.days / 2 + 1; ++i) {
        registers.push_back(db::new_id());
        QV_TRY(
            conn.run("INSERT INTO cash_registers (id, opened_at, initial_amount, status, "
                     "opened_by) VALUES (?, ?, 100.0, 'closed', ?)",
                     registers.back(), stamp(), users[0]));
    }
    // `v` must not be empty, or the upper limit would be -1, below the lower one. The reference
    // points into `v`, so it is good only while that vector stays unchanged.
    const auto random_of = [&](const std::vector<std::string>& v) -> const std::string& {
        return v[static_cast<size_t>(pick(0, static_cast<int64_t>(v.size()) - 1))];
    };
    for (int i = 0; i < shape.visits; ++i) {
        const double total = cents(2000, 25000);
        // Drawn independently of the total, so a visit of 20.00 may carry a commission of 100.00
        // and the shop's share can be negative.
        const double commission = cents(0, 10000);
        const double tip = pick(0, 3) == 0 ? cents(100, 2000) : 0.0;
        // The services texts are the same in each row and do not add up to the drawn total; the
        // sums read only the amount columns.
        QV_TRY(conn.run(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method, notes, tip_amount, commission_amount, services_detailed) "
            "VALUES (?, ?, ?, ?, ?, ?, 'pix', NULL, ?, ?, ?)",
            db::new_id(), random_of(clients), random_of(users), stamp(),
            std::string(R"(["Corte Premium","Barba Terapia"])"), total, tip, commission,
            std::string(R"([{"id":"s1","name":"Corte Premium","price":50,"commission_rate":50,)"
                        R"("commission_paid":25},{"id":"s2","name":"Barba Terapia","price":35,)"
                        R"("commission_rate":50,"commission_paid":17.5}])")));
    }
    // Withdrawal is listed twice so that about half of the movements reach the withdrawal sums.
    static const char* const kTypes[] = {"entry", "withdrawal", "sale", "withdrawal"};
    for (int i = 0; i < shape.movements; ++i) {
        // About one movement in five has no user. It counts in an unfiltered withdrawal sum and in
        // no user's own.
        const std::optional<std::string> user =
            pick(0, 4) == 0 ? std::nullopt : std::optional<std::string>(random_of(users));
        QV_TRY(
            conn.run("INSERT INTO cash_transactions (id, register_id, transaction_type, "
                     "amount, description, created_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     db::new_id(), random_of(registers), kTypes[pick(0, 3)], cents(100, 30000),
                     std::string("Movimento"), stamp(), user));
    }
    QV_TRY(conn.execute("COMMIT"));
    if (user_ids) *user_ids = users;
    return ok_status();
}

}  // namespace reports_reference
