// Where the page loads a stored photo from: the program's own scheme, one photo of the media folder
// by its stored file name. The profile reply names each photo by this address.
#pragma once

#include <string_view>

namespace config {

// The path under which the page's scheme serves stored photos, and the address a photo's name
// (percent-encoded) is appended to.
inline constexpr std::string_view kPhotoPath = "/photo/";
inline constexpr std::string_view kPhotoAddressPrefix = "quirovana://localhost/photo/";

}  // namespace config
