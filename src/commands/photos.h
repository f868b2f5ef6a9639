// Style photos of a visit: stored as 800 x 800 lossless WebP files in the media folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/result.h"

namespace commands {

// Side of every stored photo, in pixels.
inline constexpr int kPhotoSide = 800;

Result<std::string> process_and_save_photo(const app::AppState& state, const std::string& client_id,
                                           const std::string& visit_id,
                                           const std::vector<uint8_t>& image_bytes,
                                           const std::optional<std::string>& style_name,
                                           const std::optional<std::string>& tools_used,
                                           const std::optional<std::string>& products_used);

}  // namespace commands
