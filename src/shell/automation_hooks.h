// What the test build may put in place of the parts of the desktop that a WebDriver session
// cannot reach (native file dialogs, the printer, the system browser). The shipped program sets
// none of these, and its binary holds none of the code behind them.
#pragma once

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

struct AutomationHooks {
    // Called once with the window's web view, before the page loads, to connect extra handlers.
    std::function<void(WebKitWebView*)> web_view_created;
    // Receives the web addresses that new-window requests would hand to the system's browser.
    std::function<void(const std::string&)> open_external_uri;
};

}  // namespace shell
