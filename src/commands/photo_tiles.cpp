#include "commands/photo_tiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <string>
#include <system_error>

#include "common/os.h"

namespace commands {
namespace {

// A kept tile larger than this is not one this program wrote.
constexpr off_t kMaxTileBytes = 4 << 20;
constexpr std::string_view kTileSuffix = ".tile";
// In the name of a tile being written: the tile's own name, then this and a random tail.
constexpr std::string_view kStagingMark = ".tile.part-";

// A whole WebP file: its RIFF header names the WebP form and the file's own size, so a tile cut
// short or overwritten with something else is not sent as a picture.
bool is_whole_webp(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) return false;
    const auto tag = [&](size_t at, std::string_view name) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, 4) == name;
    };
    const uint64_t riff_size = uint64_t{bytes[4]} | uint64_t{bytes[5]} << 8 |
                               uint64_t{bytes[6]} << 16 | uint64_t{bytes[7]} << 24;
    return tag(0, "RIFF") && tag(8, "WEBP") && riff_size + 8 == bytes.size();
}

// The photo name and stamp a kept tile's file name stands for ("<name>.<size>-<ns>.tile").
std::optional<std::pair<std::string, PhotoStamp>> parse_tile_name(std::string_view file_name) {
    if (!file_name.ends_with(kTileSuffix)) return std::nullopt;
    file_name.remove_suffix(kTileSuffix.size());
    const size_t dot = file_name.rfind('.');
    const size_t dash = file_name.rfind('-');
    if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) {
        return std::nullopt;
    }
    PhotoStamp stamp;
    const auto number = [](std::string_view text, auto& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && !text.empty();
    };
    if (!number(file_name.substr(dot + 1, dash - dot - 1), stamp.size) ||
        !number(file_name.substr(dash + 1), stamp.modified_ns)) {
        return std::nullopt;
    }
    return std::pair{std::string(file_name.substr(0, dot)), stamp};
}

// Whether the photo `stored_name` of `media_dir` is a regular file with this stamp now.
bool photo_matches(const std::filesystem::path& media_dir, const std::string& stored_name,
                   PhotoStamp stamp) {
    struct stat info {};
    return ::lstat((media_dir / stored_name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           stamp_of(info) == stamp;
}

// Whether a staging file was last written longer ago than `age`.
bool older_than(const std::filesystem::path& path, std::chrono::seconds age) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return std::time(nullptr) - info.st_mtim.tv_sec > age.count();
}

}  // namespace

PhotoStamp stamp_of(const struct stat& info) {
    return PhotoStamp{static_cast<uint64_t>(info.st_size),
                      static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                          info.st_mtim.tv_nsec};
}

std::filesystem::path tile_path(const std::filesystem::path& tile_dir,
                                std::string_view stored_name, PhotoStamp stamp) {
    return tile_dir / (std::string(stored_name) + "." + std::to_string(stamp.size) + "-" +
                       std::to_string(stamp.modified_ns) + ".tile");
}

std::optional<std::vector<uint8_t>> read_kept_tile(const std::filesystem::path& tile_dir,
                                                   std::string_view stored_name, PhotoStamp stamp) {
    if (tile_dir.empty()) return std::nullopt;
    const std::filesystem::path path = tile_path(tile_dir, stored_name, stamp);
    os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxTileBytes) {
        return std::nullopt;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(info.st_size));
    const Result<size_t> got = os::read_full(fd.get(), tile.data(), tile.size());
    if (!got.ok() || *got != tile.size() || !is_whole_webp(tile)) return std::nullopt;
    return tile;
}

void keep_tile(const std::filesystem::path& tile_dir, std::string_view stored_name,
               PhotoStamp stamp, std::span<const uint8_t> tile) {
    if (tile_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(tile_dir, ignored);
    const std::filesystem::path path = tile_path(tile_dir, stored_name, stamp);
    // Two loads of the same tile may make it at once: each writes its own staging file.
    uint64_t nonce = 0;
    os::random_bytes(std::span(reinterpret_cast<uint8_t*>(&nonce), sizeof nonce));
    const std::filesystem::path staging =
        std::filesystem::path(path).concat(".part-" + std::to_string(nonce));
    os::UniqueFd fd(::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
    if (!fd) return;
    const bool written = os::write_all(fd.get(), tile.data(), tile.size()).ok() && fd.close().ok();
    if (!written || ::rename(staging.c_str(), path.c_str()) != 0) ::unlink(staging.c_str());
}

void sweep_tiles(const std::filesystem::path& tile_dir, const std::filesystem::path& media_dir,
                 std::chrono::seconds staging_age) {
    if (tile_dir.empty()) return;
    std::error_code error;
    std::filesystem::directory_iterator entries(tile_dir, error);
    if (error) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        bool stale = false;
        if (name.find(kStagingMark) != std::string::npos) {
            stale = older_than(entry.path(), staging_age);
        } else if (const auto tile = parse_tile_name(name)) {
            stale = !photo_matches(media_dir, tile->first, tile->second);
        }
        if (stale) ::unlink(entry.path().c_str());
    }
}

}  // namespace commands
