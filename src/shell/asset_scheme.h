// Serves the embedded page files on the asset scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "assets/assets.h"

namespace shell {

// Registers `scheme` on `context`, answering from `table` (which must outlive the context).
void register_asset_scheme(WebKitWebContext* context, std::string_view scheme,
                           const assets::AssetTable* table);

}  // namespace shell
