// An archive's central directory as stored, read without libzip: the entry names byte for byte
// (libzip hands names out as C strings, which hides a NUL inside a name, and the restore must see
// it to refuse such a name) and where each entry's bytes lie, which libzip does not tell, so that
// the restore can refuse entries that share bytes or run outside the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archive {

struct DirectoryEntry {
    std::string name;  // the stored bytes
    uint64_t header_offset = 0;
    uint64_t compressed_size = 0;
};

struct Directory {
    std::vector<DirectoryEntry> entries;
    uint64_t offset = 0;  // where the central directory starts
};

// Reads the central directory of the archive open at `fd` (ZIP64 included) without moving the
// file offset. Nothing when the directory cannot be found or read.
std::optional<Directory> read_directory(int fd);

// Whether every entry's local header and data lie before the central directory, apart from every
// other entry's. Overlapping entries let a small archive expand to many times its size while
// each entry alone keeps a modest ratio.
bool entries_apart(int fd, const Directory& directory);

}  // namespace archive
