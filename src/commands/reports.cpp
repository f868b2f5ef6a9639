#include "commands/reports.h"

#include <algorithm>
#include <unordered_map>

#include "commands/cash.h"
#include "db/db.h"
#include "db/row.h"

namespace commands {

namespace reports {

namespace {

std::string local_midnight(const std::tm& day) {
    std::tm midnight{};
    midnight.tm_year = day.tm_year;
    midnight.tm_mon = day.tm_mon;
    midnight.tm_mday = day.tm_mday;
    midnight.tm_isdst = -1;  // let the zone rules decide the offset of that moment
    return db::format_rfc3339(std::mktime(&midnight), 0);
}

}  // namespace

PeriodStarts period_starts(std::time_t now) {
    std::tm today{};
    localtime_r(&now, &today);
    std::tm monday = today;
    monday.tm_mday -= (today.tm_wday + 6) % 7;  // Monday 0 ... Sunday 6; mktime normalises
    std::tm first = today;
    first.tm_mday = 1;
    return {local_midnight(today), local_midnight(monday), local_midnight(first)};
}

}  // namespace reports

namespace {

// A connection for reading many rows once: a small page cache, since a scan visits each page
// once and filling a large cache costs more than it saves.
Result<db::Connection> open_for_scan(const std::string& db_path) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(db_path));
    QV_TRY(conn.execute("PRAGMA cache_size = -256"));
    return conn;
}

struct UserRow {
    std::string id;
    std::string name;
};
QV_RECORD(UserRow, id, name)

Result<std::vector<UserRow>> list_users(db::Connection& conn) {
    static const std::string sql = db::select_sql<UserRow>("FROM users");
    return db::query_all<UserRow>(conn, sql, db::read_row<UserRow>);
}

// The figures of the reports come from one pass over each table instead of one SUM query per
// period and per user. The pass reads the rows in table order, the order in which a SUM query
// over the table adds them, and adds plainly as the linked SQLite's SUM() does (the unit tests
// check both), so every figure equals the per-query one bit for bit.

struct Figures {
    double revenue = 0;
    double commission = 0;
    double tips = 0;
    double withdrawals = 0;
};

// The shop's figures per period and, when users are listed, each user's in one period.
struct Tally {
    std::vector<Figures> shop;
    std::vector<Figures> per_user;
    size_t breakdown_period = 0;
    std::unordered_map<std::string, size_t> user_index;

    Tally(size_t periods, const std::vector<UserRow>& users, size_t breakdown)
        : shop(periods), per_user(users.size()), breakdown_period(breakdown) {
        for (size_t i = 0; i < users.size(); ++i) user_index.emplace(users[i].id, i);
    }
};

enum class Source { visits, withdrawals };

// Adds the rows of `sql` into `tally`. The query selects user_id, the amounts (total,
// commission and tip of a visit, or the withdrawal's amount), then, when the tally has several
// periods, one flag per period telling whether the row belongs to it; `texts` are its bound
// values in order.
Status add_rows(db::Connection& conn, Source source, const std::string& sql,
                const std::vector<std::string>& texts, Tally& tally) {
    QV_TRY_ASSIGN(db::Statement stmt, conn.prepare(sql));
    for (size_t i = 0; i < texts.size(); ++i) stmt.bind(static_cast<int>(i) + 1, texts[i]);
    const int amounts = source == Source::visits ? 3 : 1;
    const size_t periods = tally.shop.size();
    const bool per_user = !tally.per_user.empty();
    for (;;) {
        QV_TRY_ASSIGN(bool has_row, stmt.step());
        if (!has_row) return ok_status();
        double amount[3] = {0, 0, 0};
        for (int a = 0; a < amounts; ++a) {
            QV_TRY_ASSIGN(amount[a], stmt.real(1 + a));
        }
        const auto add = [&](Figures& f) {
            if (source == Source::withdrawals) {
                f.withdrawals += amount[0];
                return;
            }
            f.revenue += amount[0];
            f.commission += amount[1];
            f.tips += amount[2];
        };
        bool in_breakdown = true;
        for (size_t p = 0; p < periods; ++p) {
            bool in_period = true;
            if (periods > 1) {
                QV_TRY_ASSIGN(int64_t flag, stmt.int64(1 + amounts + static_cast<int>(p)));
                in_period = flag != 0;
            }
            if (in_period) add(tally.shop[p]);
            if (p == tally.breakdown_period) in_breakdown = in_period;
        }
        if (!per_user || !in_breakdown) continue;
        QV_TRY_ASSIGN(std::optional<std::string> user_id, stmt.optional_text(0));
        if (!user_id) continue;
        const auto it = tally.user_index.find(*user_id);
        if (it != tally.user_index.end()) add(tally.per_user[it->second]);
    }
}

// The bound texts of a pass: its bounds, then the user filter when one is given.
std::vector<std::string> pass_texts(std::vector<std::string> bounds,
                                    const std::optional<std::string>& filter_user_id) {
    if (filter_user_id) bounds.push_back(*filter_user_id);
    return bounds;
}

// Each listed user's figures, as the rows of a report's breakdown.
template <class Row>
std::vector<Row> breakdown_rows(const std::vector<UserRow>& users, const Tally& tally) {
    std::vector<Row> rows;
    rows.reserve(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        const Figures& f = tally.per_user[i];
        rows.push_back({users[i].id, users[i].name, f.revenue, f.commission, f.tips, f.withdrawals});
    }
    return rows;
}

std::string with_filter(std::string sql, const std::optional<std::string>& filter_user_id) {
    if (filter_user_id) sql += " AND user_id = ?";
    return sql;
}

}  // namespace

Result<DashboardMetrics> get_dashboard_metrics(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // No readable open register is not a failure: the dashboard shows a closed register.
    QV_TRY_ASSIGN(std::optional<cash::OpenRegister> open, cash::find_open_register(conn));
    if (!open || !open->initial_amount) return DashboardMetrics{};
    DashboardMetrics metrics;
    QV_TRY_ASSIGN(metrics.visits_count, db::query_one<int64_t>(
                                            conn,
                                            "SELECT COUNT(*) FROM cash_transactions "
                                            "WHERE register_id = ? AND transaction_type = 'sale'",
                                            [](db::Statement& s) { return s.int64(0); }, open->id));
    QV_TRY_ASSIGN(std::vector<cash::Movement> movements, cash::register_movements(conn, open->id));
    metrics.total_revenue = 0;
    for (const cash::Movement& movement : movements) {
        if (movement.type == "sale") metrics.total_revenue += movement.amount;
    }
    metrics.active_cash_open = true;
    metrics.cash_amount = cash::register_balance(*open->initial_amount, movements);
    return metrics;
}

Result<CustomReport> get_custom_report(const app::AppState& state,
                                       const std::optional<std::string>& filter_user_id,
                                       const std::string& start_date, const std::string& end_date) {
    QV_TRY_ASSIGN(db::Connection conn, open_for_scan(state.db_path));
    std::vector<UserRow> users;
    if (!filter_user_id) {
        QV_TRY_ASSIGN(users, list_users(conn));
    }
    Tally tally(1, users, 0);
    const std::vector<std::string> texts = pass_texts({start_date, end_date}, filter_user_id);
    QV_TRY(add_rows(conn, Source::visits,
                    with_filter("SELECT user_id, total_amount, commission_amount, tip_amount "
                                "FROM visits WHERE visit_date >= ? AND visit_date <= ?",
                                filter_user_id),
                    texts, tally));
    QV_TRY(add_rows(conn, Source::withdrawals,
                    with_filter("SELECT user_id, amount FROM cash_transactions "
                                "WHERE transaction_type = 'withdrawal' "
                                "AND created_at >= ? AND created_at <= ?",
                                filter_user_id),
                    texts, tally));

    CustomReport report;
    report.start_date = start_date;
    report.end_date = end_date;
    const Figures& shop = tally.shop[0];
    report.revenue = shop.revenue;
    report.commission = shop.commission;
    report.tips = shop.tips;
    report.shop = report.revenue - report.commission;
    report.withdrawals = shop.withdrawals;

    if (filter_user_id) {
        QV_TRY_ASSIGN(db::Statement lookup, conn.prepare("SELECT name FROM users WHERE id = ?"));
        lookup.bind_all(*filter_user_id);
        // No such user, or a name that cannot be read, leaves the name empty.
        const auto has_row = lookup.step();
        if (has_row.ok() && *has_row) {
            auto name = lookup.text(0);
            if (name.ok()) report.filter_user_name = std::move(*name);
        }
        return report;
    }
    report.barber_breakdown = breakdown_rows<ReportBarberRow>(users, tally);
    return report;
}

Result<CommissionSummary> get_commission_summary(const app::AppState& state,
                                                 const std::optional<std::string>& filter_user_id) {
    return reports::commission_summary_at(state, filter_user_id, std::time(nullptr));
}

namespace reports {

Result<CommissionSummary> commission_summary_at(const app::AppState& state,
                                                const std::optional<std::string>& filter_user_id,
                                                std::time_t now) {
    QV_TRY_ASSIGN(db::Connection conn, open_for_scan(state.db_path));
    const PeriodStarts starts = period_starts(now);
    // Rows before the earliest start belong to no period; the database skips them.
    const std::string earliest = std::min({starts.today, starts.week, starts.month});
    enum { kToday, kWeek, kMonth, kPeriods };

    std::vector<UserRow> users;
    if (!filter_user_id) {
        QV_TRY_ASSIGN(users, list_users(conn));
    }
    Tally tally(kPeriods, users, kMonth);
    const std::vector<std::string> texts =
        pass_texts({starts.today, starts.week, starts.month, earliest}, filter_user_id);
    QV_TRY(add_rows(conn, Source::visits,
                    with_filter("SELECT user_id, total_amount, commission_amount, tip_amount, "
                                "visit_date >= ?1, visit_date >= ?2, visit_date >= ?3 "
                                "FROM visits WHERE visit_date >= ?4",
                                filter_user_id),
                    texts, tally));
    QV_TRY(add_rows(conn, Source::withdrawals,
                    with_filter("SELECT user_id, amount, "
                                "created_at >= ?1, created_at >= ?2, created_at >= ?3 "
                                "FROM cash_transactions "
                                "WHERE transaction_type = 'withdrawal' AND created_at >= ?4",
                                filter_user_id),
                    texts, tally));

    CommissionSummary summary;
    const auto fill = [&](int period, double& revenue, double& commission, double& tips,
                          double& shop, double& withdrawals) {
        const Figures& f = tally.shop[static_cast<size_t>(period)];
        revenue = f.revenue;
        commission = f.commission;
        tips = f.tips;
        shop = revenue - commission;
        withdrawals = f.withdrawals;
    };
    fill(kToday, summary.today_revenue, summary.today_commission, summary.today_tips,
         summary.today_shop, summary.today_withdrawals);
    fill(kWeek, summary.week_revenue, summary.week_commission, summary.week_tips, summary.week_shop,
         summary.week_withdrawals);
    fill(kMonth, summary.month_revenue, summary.month_commission, summary.month_tips,
         summary.month_shop, summary.month_withdrawals);

    summary.barber_breakdown = breakdown_rows<CommissionBarberRow>(users, tally);
    return summary;
}

}  // namespace reports

}  // namespace commands
