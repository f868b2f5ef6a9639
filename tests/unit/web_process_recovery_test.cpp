// The shell's budget of page reloads after the web process ended.
#include <gtest/gtest.h>

#include "shell_core/reload_budget.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(ReloadBudget, AllowsThreeReloadsWithinAMinuteThenRefuses) {
    ReloadBudget budget(3, 60s);
    const auto t0 = ReloadBudget::Clock::time_point{} + 1h;
    EXPECT_TRUE(budget.take(t0));
    EXPECT_TRUE(budget.take(t0 + 10s));
    EXPECT_TRUE(budget.take(t0 + 20s));
    EXPECT_FALSE(budget.take(t0 + 30s));
    // A refusal is not counted: once the first reload is a minute old, one more may start.
    EXPECT_FALSE(budget.take(t0 + 59s));
    EXPECT_TRUE(budget.take(t0 + 60s));
    EXPECT_FALSE(budget.take(t0 + 61s));
}

TEST(ReloadBudget, EndsThatComeSeldomAlwaysReload) {
    ReloadBudget budget(3, 60s);
    auto now = ReloadBudget::Clock::time_point{} + 1h;
    for (int i = 0; i < 20; ++i, now += 21s) EXPECT_TRUE(budget.take(now)) << i;
}

TEST(ReloadBudget, ResetGivesTheWholeBudgetBack) {
    ReloadBudget budget(3, 60s);
    const auto t0 = ReloadBudget::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.take(t0));
    EXPECT_FALSE(budget.take(t0 + 1s));
    budget.reset();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.take(t0 + 2s));
    EXPECT_FALSE(budget.take(t0 + 3s));
}

}  // namespace
}  // namespace shell
