// How often the shell may reload the page after its web process ended: a process that keeps
// dying right after each reload must end in a message, not in a window that flickers forever.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace shell {

class ReloadBudget {
  public:
    using Clock = std::chrono::steady_clock;

    ReloadBudget(size_t reloads, Clock::duration window) : reloads_(reloads), window_(window) {}

    // Whether another reload may start at `now`; counts it when it may.
    bool take(Clock::time_point now);
    // Forgets the reloads counted so far (the user asked to try again).
    void reset() { taken_.clear(); }

  private:
    size_t reloads_;
    Clock::duration window_;
    std::deque<Clock::time_point> taken_;
};

}  // namespace shell
