// The automation build's hooks, configured from the environment that the end-to-end harness sets.
// Compiled into the test binary only.
#pragma once

#include "shell/automation_hooks.h"

namespace shell::automation {

AutomationHooks test_hooks();

}  // namespace shell::automation
