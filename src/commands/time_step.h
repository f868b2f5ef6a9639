// The shop plans its day in steps of 15 minutes: the shortest appointment, and every service's
// duration is a whole number of steps. The refusal texts spell the number out.
#pragma once

#include <cstdint>

namespace commands {

inline constexpr int32_t kMinuteStep = 15;

}  // namespace commands
