// What the start-up step may use of the desktop shell, in platform-free terms, so that the step
// needs nothing of the shell's own headers.
#pragma once

#include <filesystem>
#include <string_view>

#include "app/state_registry.h"
#include "common/result.h"

namespace app {

class AppHandle {
  public:
    virtual ~AppHandle() = default;
    // The per-user data folder: the XDG data home joined with the application identifier.
    virtual Result<std::filesystem::path> app_data_dir() const = 0;
    virtual StateRegistry& states() = 0;
    // Asks the window with this label to maximize; false when there is no such window.
    virtual bool maximize_window(std::string_view label) = 0;
};

}  // namespace app
