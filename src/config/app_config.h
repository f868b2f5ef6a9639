// The application's built-in configuration: identity, the one window, the web view settings and
// the capability granted to the page. Plain data, read by the shell when it builds the window.
#pragma once

#include <span>
#include <string_view>

namespace config {

struct Identity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view description;
    std::string_view authors;
};

struct WindowConfig {
    std::string_view label;
    std::string_view page;  // path inside the asset table
    std::string_view title;
    int width;
    int height;
    bool maximized;
    bool resizable;
    bool decorated;
    bool fullscreen;
    bool visible;
    bool focused;
    bool always_on_top;
    bool skip_taskbar;
};

struct WebViewConfig {
    bool scripts_enabled;
    bool zoom_hotkeys_enabled;
    bool persistent_data;  // browsing data kept under the XDG folders between runs
    std::string_view dev_server_url;
    // Sent with the page's documents on its own scheme (the development server sends none).
    std::string_view content_security_policy;
};

// One operation of the shell's facilities, named "family|operation".
struct Capability {
    std::string_view window_pattern;
    bool local_origin_only;
    std::span<const std::string_view> operations;
};

const Identity& identity();
const WindowConfig& main_window();
const WebViewConfig& web_view();
const Capability& capability();

// True when the capability grants `operation` ("family|operation").
bool capability_grants(std::string_view operation);

}  // namespace config
