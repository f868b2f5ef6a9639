/*
 * Judges a navigation by its address first, then by whether it wants a new window or came from the
 * user.
 */
#include "shell_core/navigation_policy.h"

namespace shell {
namespace {

bool is_web_address(std::string_view uri) {
    return uri.starts_with("http://") || uri.starts_with("https://");
}

}  // namespace

bool is_under_origin(std::string_view uri, std::string_view origin) {
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

NavigationVerdict judge_navigation(const Navigation& navigation, std::string_view page_origin) {
    const std::string_view uri = navigation.uri;
    if (is_under_origin(uri, page_origin)) {
        // Nothing opens a second window of the program.
        return navigation.new_window ? NavigationVerdict::refuse : NavigationVerdict::load;
    }
    // The empty document every frame starts with.
    if (uri == "about:blank" && !navigation.new_window) return NavigationVerdict::load;
    // Applies to new-window requests too; without a gesture, a web address is refused.
    if (is_web_address(uri) && navigation.user_gesture) return NavigationVerdict::open_in_browser;
    return NavigationVerdict::refuse;
}

}  // namespace shell
