// Wrong PINs per profile, kept in memory for as long as the program runs: after a run of failures
// the profile must wait before it may try again, so that a PIN of a few digits cannot be guessed by
// trying them all at the counter. A reloaded page starts afresh; this count does not.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace app {

class PinAttempts {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Failures in a row that are free; the next one starts the first wait.
    static constexpr int kFreeFailures = 4;
    static constexpr std::chrono::seconds kFirstWait{30};
    static constexpr std::chrono::seconds kLongestWait{15 * 60};

    PinAttempts() : PinAttempts([] { return std::chrono::steady_clock::now(); }) {}
    explicit PinAttempts(Clock clock) : clock_(std::move(clock)) {}

    // The whole seconds (rounded up) before `profile` may try a PIN again; zero when it may now.
    std::chrono::seconds wait_left(const std::string& profile) const;

    // Counts a wrong PIN of `profile`; returns the wait that it starts, or zero.
    std::chrono::seconds record_failure(const std::string& profile) const;

    // A right PIN: the profile's count starts again from nothing.
    void record_success(const std::string& profile) const;

  private:
    struct Record {
        int failures = 0;
        std::chrono::steady_clock::time_point blocked_until{};
    };

    std::chrono::seconds wait_left_locked(const Record& record,
                                          std::chrono::steady_clock::time_point now) const;

    Clock clock_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, Record> records_;
};

}  // namespace app
