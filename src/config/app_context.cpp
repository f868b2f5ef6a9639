/*
 * Gathers the built-in configuration, the icon and the given page files into one value; the
 * QUIROVANA_DEV_SERVER macro fixes at compile time where the page loads from.
 */
#include "config/app_context.h"

namespace config {

AppContext build_app_context(assets::AssetTable assets) {
    return AppContext{
        .identity = identity(),
        .window = main_window(),
        .web_view = web_view(),
        .capability = capability(),
        .window_icon = default_window_icon(),
        .assets = assets,
#ifdef QUIROVANA_DEV_SERVER
        .use_dev_server = true,
#else
        .use_dev_server = false,
#endif
    };
}

AppContext run_context_builder(assets::AssetTable assets) {
    return build_app_context(assets);
}

}  // namespace config
