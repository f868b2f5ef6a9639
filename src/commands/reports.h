// Figures computed from the stored visits and cash movements: the open register's dashboard,
// reports over a range of time stamps and the commission summary of today, the week and the
// month. Nothing here writes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

struct DashboardMetrics {
    int64_t visits_count = 0;
    double total_revenue = 0;
    bool active_cash_open = false;
    double cash_amount = 0;
};
QV_RECORD(DashboardMetrics, visits_count, total_revenue, active_cash_open, cash_amount)

struct ReportBarberRow {
    std::string user_id;
    std::string user_name;
    double revenue = 0;
    double commission = 0;
    double tips = 0;
    double withdrawals = 0;
};
QV_RECORD(ReportBarberRow, user_id, user_name, revenue, commission, tips, withdrawals)

struct CustomReport {
    std::string start_date;
    std::string end_date;
    std::optional<std::string> filter_user_name;
    double revenue = 0;
    double commission = 0;
    double tips = 0;
    double shop = 0;
    double withdrawals = 0;
    std::vector<ReportBarberRow> barber_breakdown;
};
QV_RECORD(CustomReport, start_date, end_date, filter_user_name, revenue, commission, tips, shop,
          withdrawals, barber_breakdown)

struct CommissionBarberRow {
    std::string user_id;
    std::string user_name;
    double month_revenue = 0;
    double month_commission = 0;
    double month_tips = 0;
    double month_withdrawals = 0;
};
QV_RECORD(CommissionBarberRow, user_id, user_name, month_revenue, month_commission, month_tips,
          month_withdrawals)

struct CommissionSummary {
    double today_revenue = 0;
    double today_commission = 0;
    double today_tips = 0;
    double today_shop = 0;
    double today_withdrawals = 0;
    double week_revenue = 0;
    double week_commission = 0;
    double week_tips = 0;
    double week_shop = 0;
    double week_withdrawals = 0;
    double month_revenue = 0;
    double month_commission = 0;
    double month_tips = 0;
    double month_shop = 0;
    double month_withdrawals = 0;
    std::vector<CommissionBarberRow> barber_breakdown;
};
QV_RECORD(CommissionSummary, today_revenue, today_commission, today_tips, today_shop,
          today_withdrawals, week_revenue, week_commission, week_tips, week_shop, week_withdrawals,
          month_revenue, month_commission, month_tips, month_shop, month_withdrawals,
          barber_breakdown)

Result<DashboardMetrics> get_dashboard_metrics(const app::AppState& state);
// The bounds are texts compared as texts with the stored time stamps; they are not parsed.
Result<CustomReport> get_custom_report(const app::AppState& state,
                                       const std::optional<std::string>& filter_user_id,
                                       const std::string& start_date, const std::string& end_date);
Result<CommissionSummary> get_commission_summary(const app::AppState& state,
                                                 const std::optional<std::string>& filter_user_id);

namespace reports {

// The start bounds of the summary's periods: local midnight of today, of this week's Monday and
// of day 1 of this month, each with the offset in force at that moment.
struct PeriodStarts {
    std::string today;
    std::string week;
    std::string month;
};
PeriodStarts period_starts(std::time_t now);

// The summary as it would be computed at the instant `now`.
Result<CommissionSummary> commission_summary_at(const app::AppState& state,
                                                const std::optional<std::string>& filter_user_id,
                                                std::time_t now);

}  // namespace reports

}  // namespace commands
