// Everything the shell is built from: configuration, capability, default window icon and the
// embedded page files. Built once on the start-up thread, read-only afterwards.
#pragma once

#include <cstdint>
#include <span>

#include "assets/assets.h"
#include "config/app_config.h"

namespace config {

struct WindowIcon {
    int width;
    int height;
    std::span<const uint8_t> rgba;
};

struct AppContext {
    Identity identity;
    WindowConfig window;
    WebViewConfig web_view;
    Capability capability;
    WindowIcon window_icon;
    assets::AssetTable assets;
    bool use_dev_server;  // development builds load the page from the local dev server
};

// The 16 x 16 RGBA window icon compiled into the program.
WindowIcon default_window_icon();

// The identity, window, web view, capability, icon and page files, in one context.
AppContext build_app_context(assets::AssetTable assets);

// The program entry's one call on its start-up thread (8 MiB stack), handing over to
// build_app_context.
AppContext run_context_builder(assets::AssetTable assets);

}  // namespace config
