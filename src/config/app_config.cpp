#include "config/app_config.h"

#include <algorithm>
#include <array>

#include "config/version.h"

namespace config {
namespace {

constexpr Identity kIdentity{
    .product_name = "Quirovana",
    .version = kVersion,
    .identifier = "br.com.quirovana.app",
    .package_name = "quirovana",
    .description = "Quirovana Desktop App",
    .authors = "Quirovana",
};

constexpr WindowConfig kMainWindow{
    .label = "main",
    .page = "index.html",
    .title = "Quirovana - Gestão Offline Premium",
    .width = 1280,
    .height = 800,
    .maximized = true,
    .resizable = true,
    .decorated = true,
    .fullscreen = false,
    .visible = true,
    .focused = true,
    .always_on_top = false,
    .skip_taskbar = false,
};

constexpr WebViewConfig kWebView{
    .scripts_enabled = true,
    .zoom_hotkeys_enabled = false,
    .persistent_data = true,
    .dev_server_url = "http://localhost:1420/",
    // The page's own files and calls; images also as data URLs (an uploaded avatar), object URLs
    // (the stored photos the page has loaded) and from any web address a user sets as an avatar;
    // inline styles as React writes them. No frame, plugin or script of another origin.
    .content_security_policy =
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' data: blob: http: https:; font-src 'self' data:; connect-src 'self'; "
        "frame-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'",
};

// What the page may call of the shell's own facilities. Only "dialog|open", "dialog|save",
// "event|listen" and "event|unlisten" exist in this shell; the other grants answer "not found".
constexpr std::array<std::string_view, 105> kOperations{
    // application
    "app|name",
    "app|version",
    "app|identifier",
    "app|bundle_type",
    "app|shell_version",
    "app|supports_multiple_windows",
    "app|register_listener",
    "app|remove_listener",
    // events
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    // dialogs
    "dialog|message",
    "dialog|open",
    "dialog|save",
    // files, and the scope of the application's own folders
    "fs|exists",
    "fs|mkdir",
    "fs|read_dir",
    "fs|read_file",
    "fs|read_text_file",
    "fs|read_text_file_lines",
    "fs|read_text_file_lines_next",
    "fs|scope_app",
    "fs|scope_app_recursive",
    // images
    "image|from_bytes",
    "image|from_path",
    "image|new",
    "image|rgba",
    "image|size",
    // menus
    "menu|append",
    "menu|create_default",
    "menu|get",
    "menu|insert",
    "menu|is_checked",
    "menu|is_enabled",
    "menu|items",
    "menu|new",
    "menu|popup",
    "menu|prepend",
    "menu|remove",
    "menu|remove_at",
    "menu|set_accelerator",
    "menu|set_as_app_menu",
    "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_window_menu",
    "menu|set_as_windows_menu_for_nsapp",
    "menu|set_checked",
    "menu|set_enabled",
    "menu|set_icon",
    "menu|set_text",
    "menu|text",
    // paths
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    // resources
    "resources|close",
    // link opening
    "opener|open_url",
    // tray
    "tray|get_by_id",
    "tray|new",
    "tray|remove_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_icon_with_as_template",
    "tray|set_menu",
    "tray|set_show_menu_on_left_click",
    "tray|set_temp_dir_path",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    // web views
    "webview|get_all_webviews",
    "webview|internal_toggle_devtools",
    "webview|webview_position",
    "webview|webview_size",
    // windows
    "window|activity_name",
    "window|available_monitors",
    "window|current_monitor",
    "window|cursor_position",
    "window|get_all_windows",
    "window|inner_position",
    "window|inner_size",
    "window|internal_toggle_maximize",
    "window|is_always_on_top",
    "window|is_closable",
    "window|is_decorated",
    "window|is_enabled",
    "window|is_focused",
    "window|is_fullscreen",
    "window|is_maximizable",
    "window|is_maximized",
    "window|is_minimizable",
    "window|is_minimized",
    "window|is_resizable",
    "window|is_visible",
    "window|monitor_from_point",
    "window|outer_position",
    "window|outer_size",
    "window|primary_monitor",
    "window|scale_factor",
    "window|scene_identifier",
    "window|theme",
    "window|title",
};

constexpr Capability kCapability{
    .window_pattern = "*",
    .local_origin_only = true,
    .operations = kOperations,
};

}  // namespace

const Identity& identity() {
    return kIdentity;
}
const WindowConfig& main_window() {
    return kMainWindow;
}
const WebViewConfig& web_view() {
    return kWebView;
}
const Capability& capability() {
    return kCapability;
}

bool capability_grants(std::string_view operation) {
    const auto& ops = kCapability.operations;
    return std::find(ops.begin(), ops.end(), operation) != ops.end();
}

}  // namespace config
