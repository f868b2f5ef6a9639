// Where the window's navigations may go: the page's own documents load; a web address goes to the
// system's browser only when the user asked for it; nothing else loads, in any frame.
// Platform-free, so the rules can be tested apart from the web view.
#pragma once

#include <string_view>

namespace shell {

enum class NavigationVerdict { load, open_in_browser, refuse };

struct Navigation {
    std::string_view uri;
    bool new_window = false;    // a new-window request (a link with a target, window.open)
    bool user_gesture = false;  // started by the user's own click or key press
};

// True when `uri` is `origin` or an address under it.
bool is_under_origin(std::string_view uri, std::string_view origin);

NavigationVerdict judge_navigation(const Navigation& navigation, std::string_view page_origin);

}  // namespace shell
