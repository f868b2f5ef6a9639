// What the program declares to its desktop shell, in platform-free terms: the facilities, the
// start-up step and the command table. The GTK/WebKit side stays behind this interface.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "app/state_registry.h"
#include "common/result.h"
#include "config/app_context.h"
#include "host/call.h"
#include "host/dispatch.h"
#include "shell/automation_hooks.h"

namespace shell {

// Runs once on the UI thread before the page is served; an error ends the process.
using SetupHook = std::function<Status(app::AppHandle&)>;

enum class Facility { link_opening, file_dialogs, file_system };

class Shell;

class ShellBuilder {
  public:
    ShellBuilder& facility(Facility facility);
    ShellBuilder& setup(SetupHook hook);
    ShellBuilder& commands(host::CommandHandler handler);
    // Test builds only: lets a WebDriver session drive the window, with the test hooks.
    ShellBuilder& allow_automation(AutomationHooks hooks = {});

    // Creates the event loop on this thread; fails when the display cannot be opened.
    Result<std::unique_ptr<Shell>> build(config::AppContext context);

  private:
    std::vector<Facility> facilities_;
    SetupHook setup_;
    host::CommandHandler commands_;
    bool automation_ = false;
    AutomationHooks hooks_;
};

class Shell {
  public:
    virtual ~Shell() = default;
    // Runs the event loop until the window closes; returns the process's exit code. The calling
    // thread keeps the UI context afterwards, so nothing that tasks queue for it runs any more.
    virtual int run() = 0;
};

}  // namespace shell
