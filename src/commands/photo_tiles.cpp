#include "commands/photo_tiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <system_error>

#include "common/os.h"

namespace commands {
namespace {

// A kept tile larger than this is not one this program wrote.
constexpr off_t kMaxTileBytes = 4 << 20;

std::string hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xf];
    }
    return text;
}

}  // namespace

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
    if (!got.ok() || *got != tile.size()) return std::nullopt;
    return tile;
}

void keep_tile(const std::filesystem::path& tile_dir, std::string_view stored_name,
               PhotoStamp stamp, std::span<const uint8_t> tile) {
    if (tile_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(tile_dir, ignored);
    const std::filesystem::path path = tile_path(tile_dir, stored_name, stamp);
    // Two loads of the same tile may make it at once: each writes its own staging file.
    std::array<uint8_t, 8> nonce{};
    os::random_bytes(nonce);
    const std::filesystem::path staging =
        std::filesystem::path(path).concat(".part-" + hex(nonce));
    os::UniqueFd fd(::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
    if (!fd) return;
    const bool written = os::write_all(fd.get(), tile.data(), tile.size()).ok() && fd.close().ok();
    if (!written || ::rename(staging.c_str(), path.c_str()) != 0) ::unlink(staging.c_str());
}

}  // namespace commands
