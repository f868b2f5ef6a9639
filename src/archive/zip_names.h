// The entry names of a zip archive exactly as stored, bytes and all. libzip hands names out as
// C strings, which hides a NUL inside a name; the restore must see it to refuse such a name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace archive {

// Reads the central directory of the archive open at `fd` (ZIP64 included) without moving the
// file offset. Empty when the directory cannot be found or read.
std::optional<std::vector<std::string>> read_stored_names(int fd);

}  // namespace archive
