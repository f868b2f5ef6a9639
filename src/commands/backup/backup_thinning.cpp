#include "commands/backup/backup_thinning.h"

#include <ctime>
#include <map>

namespace commands::backup_thinning {
namespace {

// The local calendar's week (from Monday) and month of a time, as running numbers.
struct CalendarPlace {
    long week;
    long month;
};

CalendarPlace calendar_place(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::chrono::year_month_day day{std::chrono::year(local.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    const long days = std::chrono::sys_days(day).time_since_epoch().count();
    // 1970-01-01 was a Thursday: shifting by 3 days makes each week start on a Monday.
    const long week = (days + 3 >= 0 ? days + 3 : days + 3 - 6) / 7;
    return {week, (local.tm_year + 1900L) * 12 + local.tm_mon};
}

// Marks, for each bucket inside the last `count` buckets up to `current`, its newest archive.
template <class BucketOf>
void keep_newest_per_bucket(const std::vector<TimePoint>& times, const std::vector<CalendarPlace>& places,
                            long current, int count, BucketOf bucket_of, std::vector<bool>& keep) {
    std::map<long, size_t> newest;  // bucket -> index of its newest archive
    for (size_t i = 0; i < times.size(); ++i) {
        const long bucket = bucket_of(places[i]);
        if (bucket > current || bucket <= current - count) continue;
        const auto [it, added] = newest.try_emplace(bucket, i);
        if (!added && times[i] > times[it->second]) it->second = i;
    }
    for (const auto& [bucket, index] : newest) keep[index] = true;
}

}  // namespace

std::vector<bool> archives_to_keep(TimePoint now, const std::vector<TimePoint>& times) {
    std::vector<bool> keep(times.size(), false);
    std::vector<CalendarPlace> places;
    places.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        places.push_back(calendar_place(times[i]));
        if (times[i] > now - kKeepEveryArchiveFor) keep[i] = true;
    }
    const CalendarPlace today = calendar_place(now);
    keep_newest_per_bucket(times, places, today.week, kWeeksKept,
                           [](const CalendarPlace& p) { return p.week; }, keep);
    keep_newest_per_bucket(times, places, today.month, kMonthsKept,
                           [](const CalendarPlace& p) { return p.month; }, keep);
    return keep;
}

}  // namespace commands::backup_thinning
