// Network settings of the backup run's connectivity probe.
#pragma once

#include <chrono>

namespace config {

// A well-known public site served over HTTPS; any HTTP answer from it means "online".
inline constexpr const char* kConnectivityProbeUrl = "https://www.google.com/";

// The whole probe (connection, TLS, request and response head) may last this long.
inline constexpr std::chrono::milliseconds kConnectivityProbeTimeout{3000};

// How long a run waits after an answer before it reports itself synced.
inline constexpr std::chrono::milliseconds kOnlineSyncWait{1500};

}  // namespace config
