/*
 * Collects the entry names of a zip archive from its central directory, using positioned reads
 * only. read_stored_names searches the file's tail backwards for the end record, takes the
 * directory's place from it or from the ZIP64 record, then steps from header to header. A header
 * that does not fit gives no list at all, not a shortened one.
 */
#include "archive/zip_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace archive {
namespace {

uint64_t le(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

bool read_at(int fd, uint64_t offset, size_t size, std::string& out) {
    out.assign(size, '\0');
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on from `done`; end of file or an
    // error fails the whole read.
    while (done < size) {
        const ssize_t n =
            ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> read_stored_names(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 22) return std::nullopt;
    const auto file_size = static_cast<uint64_t>(info.st_size);
    const uint64_t tail_size = std::min<uint64_t>(file_size, 22 + 0xFFFF);
    const uint64_t tail_start = file_size - tail_size;
    std::string tail;
    if (!read_at(fd, tail_start, tail_size, tail)) return std::nullopt;

    // The end record: the last signature whose comment length reaches the end of the file.
    size_t end = std::string::npos;
    // Searching backwards and requiring the comment to end exactly at the file's end passes over
    // signature bytes that merely occur inside a comment.
    for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
        if (le(tail, at, 4) == 0x06054b50 && at + 22 + le(tail, at + 20, 2) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return std::nullopt;
    uint64_t count = le(tail, end + 10, 2);
    uint64_t dir_size = le(tail, end + 12, 4);
    uint64_t dir_offset = le(tail, end + 16, 4);
    // A saturated field means that the real numbers are in the ZIP64 record, whose place the
    // 20-byte locator gives.
    if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) {
        // ZIP64: the locator sits just before the end record.
        const uint64_t end_pos = tail_start + end;
        std::string locator, record;
        if (end_pos < 20 || !read_at(fd, end_pos - 20, 20, locator) ||
            le(locator, 0, 4) != 0x07064b50 || !read_at(fd, le(locator, 8, 8), 56, record) ||
            le(record, 0, 4) != 0x06064b50) {
            return std::nullopt;
        }
        count = le(record, 32, 8);
        dir_size = le(record, 40, 8);
        dir_offset = le(record, 48, 8);
    }
    // Written as a subtraction because the sum of two 64-bit values could wrap.
    if (dir_offset > file_size || dir_size > file_size - dir_offset) return std::nullopt;
    std::string dir;
    if (!read_at(fd, dir_offset, dir_size, dir)) return std::nullopt;

    std::vector<std::string> names;
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dir.size() || le(dir, at, 4) != 0x02014b50) return std::nullopt;
        const size_t name_len = le(dir, at + 28, 2);
        const size_t rest = name_len + le(dir, at + 30, 2) + le(dir, at + 32, 2);
        if (at + 46 + rest > dir.size()) return std::nullopt;
        // Copied by length, so a NUL inside the name is kept.
        names.push_back(dir.substr(at + 46, name_len));
        at += 46 + rest;
    }
    return names;
}

}  // namespace archive
