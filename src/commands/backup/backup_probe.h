// The backup run's connectivity probe.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace commands {

namespace backup_probe {

// Calls `done` with true when any HTTP response arrives from `url` within `timeout`. The
// transfer advances in short non-blocking steps on the runtime's timer.
void probe_connectivity(const std::string& url, std::chrono::milliseconds timeout,
                        std::function<void(bool)> done);

}  // namespace backup_probe

}  // namespace commands
