// The page's requests for stored photos on its own scheme, in platform-free terms, so their reading
// can be tested: GET <kPhotoPath><stored file name, percent-encoded>, with the call key, and the
// query kTileQuery for a gallery tile's smaller copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kTileQuery = "tile";

struct PhotoRequest {
    std::string stored_name;
    bool tile = false;
};

// The photo a request names: the stored file name after the photo path, percent-decoded, and
// whether the query asks for the tile. Nothing for a path outside the photo path, or one that
// names nothing.
std::optional<PhotoRequest> requested_photo(std::string_view path, std::string_view query);

// The query of an address: what follows its first "?" (up to a "#"), or nothing.
std::string_view query_of(std::string_view uri);

}  // namespace shell
