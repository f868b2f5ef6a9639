// Gallery tiles of the stored photos, kept in a folder of their own outside the media folder (so
// backups and the media folder hold only the photos themselves): each made once from its photo and
// read back for as long as the photo's file is unchanged.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace commands {

// The stored photo a tile was made from, as its file stood: a photo replaced under the same name
// (by a restore, say) gets a tile of its own.
struct PhotoStamp {
    uint64_t size = 0;
    int64_t modified_ns = 0;

    bool operator==(const PhotoStamp&) const = default;
};

// The stamp of a photo's file as `fstat`/`lstat` gave it.
PhotoStamp stamp_of(const struct stat& info);

// Where the tile of `stored_name` at `stamp` is kept in `tile_dir`.
std::filesystem::path tile_path(const std::filesystem::path& tile_dir,
                                std::string_view stored_name, PhotoStamp stamp);

// The kept tile, or nothing when there is none (or no folder for tiles).
std::optional<std::vector<uint8_t>> read_kept_tile(const std::filesystem::path& tile_dir,
                                                   std::string_view stored_name, PhotoStamp stamp);

// Keeps `tile` for later reads: written beside its place and renamed into it, so a reader never
// sees half a tile. Best effort: a tile that cannot be kept is made again next time.
void keep_tile(const std::filesystem::path& tile_dir, std::string_view stored_name,
               PhotoStamp stamp, std::span<const uint8_t> tile);

// Removes the kept tiles that no photo of `media_dir` matches any more (a photo gone, or replaced
// by a restore), and staging files that a stopped write left behind for longer than
// `staging_age`. Anything else in the folder is left alone. Cheap enough to run at every start.
void sweep_tiles(const std::filesystem::path& tile_dir, const std::filesystem::path& media_dir,
                 std::chrono::seconds staging_age = std::chrono::hours(1));

}  // namespace commands
