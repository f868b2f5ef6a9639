/*
 * Pure string parsing: query_of cuts the query out of an address, and requested_photo compares
 * such text whole with kTileQuery.
 */
#include "shell_core/photo_address.h"

#include "assets/assets.h"
#include "config/photo_address.h"

namespace shell {

std::optional<PhotoRequest> requested_photo(std::string_view path, std::string_view query) {
    if (!path.starts_with(config::kPhotoPath)) return std::nullopt;
    std::string name = assets::percent_decode(path.substr(config::kPhotoPath.size()));
    if (name.empty()) return std::nullopt;
    // Only an exact match asks for the tile, so "tile=1" yields the full photo.
    return PhotoRequest{std::move(name), query == kTileQuery};
}

std::string_view query_of(std::string_view uri) {
    const size_t mark = uri.find('?');
    if (mark == std::string_view::npos) return {};
    const std::string_view rest = uri.substr(mark + 1);
    return rest.substr(0, rest.find('#'));
}

}  // namespace shell
