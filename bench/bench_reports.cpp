// Reports on a shop with 100,000 visits, 50,000 movements and 20 users: the single-pass commands
// against the one-query-per-user plan, after checking that both reply the same.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands/reports.h"
#include "host/command_table.h"
#include "tests/support/reports_reference.h"

using namespace commands;  // the commands under test

namespace {

// Fixture shared by the benchmarks: its constructor creates a database in a temporary directory,
// fills it, fixes the report range and compares both plans' replies before anything is timed. A
// failed set-up or a differing reply ends the program with status 1, so no figures appear for
// plans that disagree.
struct Shop {
    std::filesystem::path dir;
    app::AppState state;
    // Read once, so the filling, the report range and the compared summaries share one instant.
    std::time_t now = 0;
    std::string start;  // a report over the whole data set
    std::string end;

    Shop() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quirovana-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, hence the writable string; afterwards it holds
        // the real directory name.
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        state.db_path = dir / "quirovana.db";
        // With failbit set, writes to std::cout do nothing until clear() below.
        std::cout.setstate(std::ios::failbit);  // migration lines
        const Status init = db::init_db(state.db_path);
        std::cout.clear();
        now = std::time(nullptr);
        // A failed init skips the filling and passes its status on, so the one check below covers
        // both steps.
        const Status filled =
            init.ok() ? reports_reference::fill_random_shop(state, {20, 100000, 50000, 400, 7}, now)
                      : init;
        if (!filled.ok()) {
            std::fprintf(stderr, "setting up the shop failed: %s\n", filled.error().c_str());
            std::exit(1);
        }
        // The range runs from 500 days (43,200,000 seconds) before now to one day after it.
        start = db::format_rfc3339(now - 500L * 86400, 0);
        end = db::format_rfc3339(now + 86400, 0);
        check_same_replies();
    }
    ~Shop() {
        if (std::getenv("QV_BENCH_KEEP")) return;
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Turns success and failure alike into text, so replies of different types can be compared as
    // strings.
    template <class T>
    static std::string answer(const Result<T>& result) {
        if (!result.ok()) return "error: " + result.error();
        return dump_json(host::to_answer(*result));
    }

    void check_same_replies() const {
        // Both summaries receive the stored now, so time passing between the calls cannot make
        // them differ.
        const std::string fast_summary =
            answer(reports::commission_summary_at(state, std::nullopt, now));
        const std::string plain_summary =
            answer(reports_reference::commission_summary(state, std::nullopt, now));
        const std::string fast_report = answer(get_custom_report(state, std::nullopt, start, end));
        const std::string plain_report =
            answer(reports_reference::custom_report(state, std::nullopt, start, end));
        if (fast_summary != plain_summary || fast_report != plain_report) {
            std::fprintf(stderr, "the two plans disagree\n%s\n%s\n%s\n%s\n", fast_summary.c_str(),
                         plain_summary.c_str(), fast_report.c_str(), plain_report.c_str());
            std::exit(1);
        }
    }
};

const Shop& shop() {
    // Built on the first call and reused afterwards; the benchmarks call this before their loops,
    // which keeps the set-up out of the timings.
    static const Shop instance;
    return instance;
}

template <class T>
void keep(const Result<T>& result, benchmark::State& state) {
    if (!result.ok()) state.SkipWithError(result.error().c_str());
    // Keeps the compiler from discarding the otherwise unused result.
    benchmark::DoNotOptimize(result);
}

void BM_CommissionSummary(benchmark::State& state) {
    const Shop& s = shop();
    for (auto _ : state) keep(get_commission_summary(s.state, std::nullopt), state);
}

void BM_CommissionSummaryPerUserQueries(benchmark::State& state) {
    const Shop& s = shop();
    for (auto _ : state) {
        keep(reports_reference::commission_summary(s.state, std::nullopt, std::time(nullptr)),
             state);
    }
}

void BM_CustomReport(benchmark::State& state) {
    const Shop& s = shop();
    for (auto _ : state) keep(get_custom_report(s.state, std::nullopt, s.start, s.end), state);
}

void BM_CustomReportPerUserQueries(benchmark::State& state) {
    const Shop& s = shop();
    for (auto _ : state) {
        keep(reports_reference::custom_report(s.state, std::nullopt, s.start, s.end), state);
    }
}

// Wall-clock time is measured, and only the aggregates of the seven repetitions are printed.
#define REPORT_BENCH(fn)                \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(7)                \
        ->ReportAggregatesOnly(true)

REPORT_BENCH(BM_CommissionSummary);
REPORT_BENCH(BM_CommissionSummaryPerUserQueries);
REPORT_BENCH(BM_CustomReport);
REPORT_BENCH(BM_CustomReportPerUserQueries);

}  // namespace

BENCHMARK_MAIN();
