// The exit code of every failure that ends the program before its window runs: the data folder,
// the start-up step, the context and the display.
#pragma once

namespace app {

inline constexpr int kStartupFailureExitCode = 101;

}  // namespace app
