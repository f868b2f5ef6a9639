#include "app/pin_attempts.h"

#include <algorithm>

namespace app {

namespace {

// The wait after the given number of failures in a row: none for the free ones, then the first
// wait, doubled at each further failure up to the longest.
std::chrono::seconds wait_after(int failures) {
    const int doublings = failures - PinAttempts::kFreeFailures - 1;
    if (doublings < 0) return std::chrono::seconds{0};
    std::chrono::seconds wait = PinAttempts::kFirstWait;
    for (int i = 0; i < doublings && wait < PinAttempts::kLongestWait; ++i) wait *= 2;
    return std::min(wait, PinAttempts::kLongestWait);
}

}  // namespace

std::chrono::seconds PinAttempts::wait_left_locked(
    const Record& record, std::chrono::steady_clock::time_point now) const {
    if (record.blocked_until <= now) return std::chrono::seconds{0};
    // Rounded up: a wait of a fraction of a second still has to be waited.
    return std::chrono::ceil<std::chrono::seconds>(record.blocked_until - now);
}

std::chrono::seconds PinAttempts::wait_left(const std::string& profile) const {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    const auto found = records_.find(profile);
    return found == records_.end() ? std::chrono::seconds{0} : wait_left_locked(found->second, now);
}

std::chrono::seconds PinAttempts::record_failure(const std::string& profile) const {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    Record& record = records_[profile];
    // A profile that waits has its PIN refused unseen: such an attempt tells nothing, and counting
    // it would only lengthen the wait.
    if (const std::chrono::seconds left = wait_left_locked(record, now); left.count() > 0)
        return left;
    ++record.failures;
    const std::chrono::seconds wait = wait_after(record.failures);
    if (wait > std::chrono::seconds{0}) record.blocked_until = now + wait;
    return wait;
}

void PinAttempts::record_success(const std::string& profile) const {
    std::lock_guard lock(mutex_);
    records_.erase(profile);
}

}  // namespace app
