// Which automatic archives a folder keeps as they age: every archive of the last 7 days, then the
// newest of each of the last 8 weeks, then the newest of each of the last 12 months. Weeks (from
// Monday) and months are those of the local calendar, counted with the current one.
#pragma once

#include <chrono>
#include <vector>

namespace commands::backup_thinning {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr auto kKeepEveryArchiveFor = std::chrono::days(7);
inline constexpr int kWeeksKept = 8;
inline constexpr int kMonthsKept = 12;

// For each archive time, in the order given, whether it is kept at `now`. An archive dated after
// `now` (a clock set back since) is kept: nothing tells how old it is.
std::vector<bool> archives_to_keep(TimePoint now, const std::vector<TimePoint>& times);

}  // namespace commands::backup_thinning
