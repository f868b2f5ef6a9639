#include "commands/reports.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <unordered_map>

#include "commands/cash.h"
#include "db/db.h"

void to_json(Json& j, const DashboardMetrics& metrics) {
    j = Json{{"visits_count", metrics.visits_count},
             {"total_revenue", metrics.total_revenue},
             {"active_cash_open", metrics.active_cash_open},
             {"cash_amount", metrics.cash_amount}};
}

void to_json(Json& j, const ReportBarberRow& row) {
    j = Json{{"user_id", row.user_id}, {"user_name", row.user_name},
             {"revenue", row.revenue}, {"commission", row.commission},
             {"tips", row.tips},       {"withdrawals", row.withdrawals}};
}

void to_json(Json& j, const CustomReport& report) {
    Json breakdown = Json::array();
    for (const auto& row : report.barber_breakdown) breakdown.push_back(row);
    j = Json{{"start_date", report.start_date},
             {"end_date", report.end_date},
             {"filter_user_name", nullable(report.filter_user_name)},
             {"revenue", report.revenue},
             {"commission", report.commission},
             {"tips", report.tips},
             {"shop", report.shop},
             {"withdrawals", report.withdrawals},
             {"barber_breakdown", std::move(breakdown)}};
}

void to_json(Json& j, const CommissionBarberRow& row) {
    j = Json{{"user_id", row.user_id},
             {"user_name", row.user_name},
             {"month_revenue", row.month_revenue},
             {"month_commission", row.month_commission},
             {"month_tips", row.month_tips},
             {"month_withdrawals", row.month_withdrawals}};
}

void to_json(Json& j, const CommissionSummary& s) {
    Json breakdown = Json::array();
    for (const auto& row : s.barber_breakdown) breakdown.push_back(row);
    j = Json{{"today_revenue", s.today_revenue},
             {"today_commission", s.today_commission},
             {"today_tips", s.today_tips},
             {"today_shop", s.today_shop},
             {"today_withdrawals", s.today_withdrawals},
             {"week_revenue", s.week_revenue},
             {"week_commission", s.week_commission},
             {"week_tips", s.week_tips},
             {"week_shop", s.week_shop},
             {"week_withdrawals", s.week_withdrawals},
             {"month_revenue", s.month_revenue},
             {"month_commission", s.month_commission},
             {"month_tips", s.month_tips},
             {"month_shop", s.month_shop},
             {"month_withdrawals", s.month_withdrawals},
             {"barber_breakdown", std::move(breakdown)}};
}

namespace reports {

namespace {
// SQLite 3.43 made SUM() compensated (Kahan-Babuska-Neumaier); earlier versions add plainly.
const bool kCompensatedSum = sqlite3_libversion_number() >= 3043000;
}  // namespace

void SqlSum::add(double value) {
    if (!kCompensatedSum) {
        sum_ += value;
        return;
    }
    const double total = sum_ + value;
    if (std::fabs(sum_) > std::fabs(value)) {
        error_ += (sum_ - total) + value;
    } else {
        error_ += (value - total) + sum_;
    }
    sum_ = total;
}

double SqlSum::value() const {
    if (kCompensatedSum && std::isfinite(error_)) return sum_ + error_;
    return sum_;
}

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

using reports::SqlSum;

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

Result<std::vector<UserRow>> list_users(db::Connection& conn) {
    return db::query_all<UserRow>(conn, "SELECT id, name FROM users",
                                  [](db::Statement& s) -> Result<UserRow> {
                                      QV_TRY_ASSIGN(std::string id, s.text(0));
                                      QV_TRY_ASSIGN(std::string name, s.text(1));
                                      return UserRow{std::move(id), std::move(name)};
                                  });
}

// The figures of the reports are gathered in one pass per table instead of one SUM query per
// period and per user. Large tables are read in rowid slices on several connections at once; the
// rows are then added in table order, which is the order a SUM query adds them in, so every
// figure equals the per-query one bit for bit.

enum class Source { visits, withdrawals };

// One table's scan. `sql` selects user_id, the amounts (three for visits, one for withdrawals),
// then one flag per period when there are several; `texts` are its bound values in order.
struct Scan {
    Source source;
    std::string sql;
    std::vector<std::string> texts;
    size_t periods;
    // Which period's rows count per user, and the users listed (empty: no per-user figures).
    size_t breakdown_period;
    const std::unordered_map<std::string, int32_t>* user_index;

    int amount_count() const { return source == Source::visits ? 3 : 1; }
    const char* table() const { return source == Source::visits ? "visits" : "cash_transactions"; }
};

// What one row adds: its listed user (-1: none or not needed), its periods (bit p set for period
// p) and its amounts.
struct ScanRow {
    int32_t user;
    uint32_t periods;
    double amounts[3];
};

// Below this many rowids a table is read in one piece: a second connection would cost more than
// it saves.
constexpr uint64_t kRowsPerSlice = 25000;

Result<std::vector<ScanRow>> read_slice(db::Connection& conn, const Scan& scan, int64_t first,
                                        int64_t last) {
    QV_TRY_ASSIGN(db::Statement stmt, conn.prepare(scan.sql + " AND rowid >= ? AND rowid <= ?"));
    int index = 0;
    for (const std::string& text : scan.texts) stmt.bind(++index, text);
    stmt.bind(++index, first);
    stmt.bind(++index, last);

    const int amounts = scan.amount_count();
    std::vector<ScanRow> rows;
    rows.reserve(std::min<uint64_t>(static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1,
                                    kRowsPerSlice));
    for (;;) {
        QV_TRY_ASSIGN(bool has_row, stmt.step());
        if (!has_row) return rows;
        ScanRow row{-1, 1u, {0, 0, 0}};
        for (int a = 0; a < amounts; ++a) {
            QV_TRY_ASSIGN(row.amounts[a], stmt.real(1 + a));
        }
        if (scan.periods > 1) {
            row.periods = 0;
            for (size_t p = 0; p < scan.periods; ++p) {
                QV_TRY_ASSIGN(int64_t flag, stmt.int64(1 + amounts + static_cast<int>(p)));
                if (flag != 0) row.periods |= 1u << p;
            }
        }
        if (scan.user_index && (row.periods & (1u << scan.breakdown_period))) {
            QV_TRY_ASSIGN(std::optional<std::string> user_id, stmt.optional_text(0));
            if (user_id) {
                const auto it = scan.user_index->find(*user_id);
                if (it != scan.user_index->end()) row.user = it->second;
            }
        }
        rows.push_back(row);
    }
}

struct Slice {
    const Scan* scan;
    int64_t first;
    int64_t last;
};

Status add_slices(db::Connection& conn, const Scan& scan, std::vector<Slice>& slices) {
    QV_TRY_ASSIGN(db::Statement stmt,
                  // Two subqueries: each reads one end of the b-tree, where a single
                  // "min(rowid), max(rowid)" would scan the table.
                  conn.prepare(std::string("SELECT (SELECT min(rowid) FROM ") + scan.table() +
                               "), (SELECT max(rowid) FROM " + scan.table() + ")"));
    QV_TRY(db::expect_row(stmt));
    QV_TRY_ASSIGN(std::optional<double> low, stmt.optional_real(0));
    if (!low) return ok_status();  // empty table
    QV_TRY_ASSIGN(int64_t first, stmt.int64(0));
    QV_TRY_ASSIGN(int64_t last, stmt.int64(1));
    // Unsigned arithmetic: rowids may lie anywhere in the 64-bit range.
    const uint64_t width = static_cast<uint64_t>(last) - static_cast<uint64_t>(first);
    const uint64_t max_slices = std::max(1u, std::thread::hardware_concurrency());
    const uint64_t count = std::clamp<uint64_t>(width / kRowsPerSlice, 1, max_slices);
    const uint64_t step = width / count + 1;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t low_bound = static_cast<uint64_t>(first) + step * i;
        slices.push_back({&scan, static_cast<int64_t>(low_bound),
                          i + 1 == count ? last : static_cast<int64_t>(low_bound + step - 1)});
    }
    return ok_status();
}

struct Figures {
    SqlSum revenue;
    SqlSum commission;
    SqlSum tips;
    SqlSum withdrawals;

    void add(Source source, const double* amounts) {
        if (source == Source::withdrawals) {
            withdrawals.add(amounts[0]);
            return;
        }
        revenue.add(amounts[0]);
        commission.add(amounts[1]);
        tips.add(amounts[2]);
    }
};

// The shop's figures per period and, when users are listed, each user's in the breakdown period.
struct Tally {
    std::vector<Figures> shop;
    std::vector<Figures> per_user;

    Tally(size_t periods, size_t users) : shop(periods), per_user(users) {}

    void add(const Scan& scan, const std::vector<ScanRow>& rows) {
        for (const ScanRow& row : rows) {
            for (size_t p = 0; p < shop.size(); ++p) {
                if (row.periods & (1u << p)) shop[p].add(scan.source, row.amounts);
            }
            if (row.user >= 0)
                per_user[static_cast<size_t>(row.user)].add(scan.source, row.amounts);
        }
    }
};

// Reads every slice of `scans`, the first on `conn` and the others on connections of their own
// in parallel, and tallies the slices in table order.
Result<Tally> tally_scans(db::Connection& conn, const std::string& db_path,
                          const std::vector<Scan>& scans, size_t periods, size_t users) {
    std::vector<Slice> slices;
    for (const Scan& scan : scans) QV_TRY(add_slices(conn, scan, slices));

    // Futures from std::async wait in their destructors, so no early return leaves one running.
    std::vector<std::future<Result<std::vector<ScanRow>>>> others;
    for (size_t i = 1; i < slices.size(); ++i) {
        others.push_back(std::async(
            std::launch::async, [&db_path, slice = slices[i]]() -> Result<std::vector<ScanRow>> {
                QV_TRY_ASSIGN(db::Connection own, open_for_scan(db_path));
                return read_slice(own, *slice.scan, slice.first, slice.last);
            }));
    }
    Tally tally(periods, users);
    for (size_t i = 0; i < slices.size(); ++i) {
        const Slice& slice = slices[i];
        QV_TRY_ASSIGN(
            std::vector<ScanRow> rows,
            i == 0 ? read_slice(conn, *slice.scan, slice.first, slice.last) : others[i - 1].get());
        tally.add(*slice.scan, rows);
    }
    return tally;
}

std::unordered_map<std::string, int32_t> index_users(const std::vector<UserRow>& users) {
    std::unordered_map<std::string, int32_t> index;
    for (size_t i = 0; i < users.size(); ++i) index.emplace(users[i].id, static_cast<int32_t>(i));
    return index;
}

// The bound texts of a scan: its bounds, then the user filter when one is given.
std::vector<std::string> scan_texts(std::vector<std::string> bounds,
                                    const std::optional<std::string>& filter_user_id) {
    if (filter_user_id) bounds.push_back(*filter_user_id);
    return bounds;
}

std::string with_filter(std::string sql, const std::optional<std::string>& filter_user_id) {
    if (filter_user_id) sql += " AND user_id = ?";
    return sql;
}

}  // namespace

Result<DashboardMetrics> get_dashboard_metrics(const AppState& state) {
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

Result<CustomReport> get_custom_report(const AppState& state,
                                       const std::optional<std::string>& filter_user_id,
                                       const std::string& start_date, const std::string& end_date) {
    QV_TRY_ASSIGN(db::Connection conn, open_for_scan(state.db_path));
    std::vector<UserRow> users;
    if (!filter_user_id) {
        QV_TRY_ASSIGN(users, list_users(conn));
    }
    const auto user_index = index_users(users);
    const auto* listed = filter_user_id ? nullptr : &user_index;
    const std::vector<std::string> texts = scan_texts({start_date, end_date}, filter_user_id);
    const std::vector<Scan> scans = {
        {Source::visits,
         with_filter("SELECT user_id, total_amount, commission_amount, tip_amount FROM visits "
                     "WHERE visit_date >= ? AND visit_date <= ?",
                     filter_user_id),
         texts, 1, 0, listed},
        {Source::withdrawals,
         with_filter("SELECT user_id, amount FROM cash_transactions "
                     "WHERE transaction_type = 'withdrawal' "
                     "AND created_at >= ? AND created_at <= ?",
                     filter_user_id),
         texts, 1, 0, listed},
    };
    QV_TRY_ASSIGN(Tally tally, tally_scans(conn, state.db_path, scans, 1, users.size()));

    CustomReport report;
    report.start_date = start_date;
    report.end_date = end_date;
    const Figures& shop = tally.shop[0];
    report.revenue = shop.revenue.value();
    report.commission = shop.commission.value();
    report.tips = shop.tips.value();
    report.shop = report.revenue - report.commission;
    report.withdrawals = shop.withdrawals.value();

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
    report.barber_breakdown.reserve(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        const Figures& f = tally.per_user[i];
        report.barber_breakdown.push_back({users[i].id, users[i].name, f.revenue.value(),
                                           f.commission.value(), f.tips.value(),
                                           f.withdrawals.value()});
    }
    return report;
}

Result<CommissionSummary> get_commission_summary(const AppState& state,
                                                 const std::optional<std::string>& filter_user_id) {
    return reports::commission_summary_at(state, filter_user_id, std::time(nullptr));
}

namespace reports {

Result<CommissionSummary> commission_summary_at(const AppState& state,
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
    const auto user_index = index_users(users);
    const auto* listed = filter_user_id ? nullptr : &user_index;
    const std::vector<std::string> texts =
        scan_texts({starts.today, starts.week, starts.month, earliest}, filter_user_id);
    const std::vector<Scan> scans = {
        {Source::visits,
         with_filter("SELECT user_id, total_amount, commission_amount, tip_amount, "
                     "visit_date >= ?1, visit_date >= ?2, visit_date >= ?3 "
                     "FROM visits WHERE visit_date >= ?4",
                     filter_user_id),
         texts, kPeriods, kMonth, listed},
        {Source::withdrawals,
         with_filter("SELECT user_id, amount, "
                     "created_at >= ?1, created_at >= ?2, created_at >= ?3 "
                     "FROM cash_transactions "
                     "WHERE transaction_type = 'withdrawal' AND created_at >= ?4",
                     filter_user_id),
         texts, kPeriods, kMonth, listed},
    };
    QV_TRY_ASSIGN(Tally tally, tally_scans(conn, state.db_path, scans, kPeriods, users.size()));

    CommissionSummary summary;
    const auto fill = [&](int period, double& revenue, double& commission, double& tips,
                          double& shop, double& withdrawals) {
        const Figures& f = tally.shop[static_cast<size_t>(period)];
        revenue = f.revenue.value();
        commission = f.commission.value();
        tips = f.tips.value();
        shop = revenue - commission;
        withdrawals = f.withdrawals.value();
    };
    fill(kToday, summary.today_revenue, summary.today_commission, summary.today_tips,
         summary.today_shop, summary.today_withdrawals);
    fill(kWeek, summary.week_revenue, summary.week_commission, summary.week_tips, summary.week_shop,
         summary.week_withdrawals);
    fill(kMonth, summary.month_revenue, summary.month_commission, summary.month_tips,
         summary.month_shop, summary.month_withdrawals);

    summary.barber_breakdown.reserve(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        const Figures& f = tally.per_user[i];
        summary.barber_breakdown.push_back({users[i].id, users[i].name, f.revenue.value(),
                                            f.commission.value(), f.tips.value(),
                                            f.withdrawals.value()});
    }
    return summary;
}

}  // namespace reports
