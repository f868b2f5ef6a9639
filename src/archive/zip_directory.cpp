/*
 * Finds a zip archive's central directory from the end of the file, parses it into entries, and
 * checks that the entries' bytes do not overlap. read_directory locates the end record, turns to
 * the ZIP64 record when a field is saturated, and walks the central headers. entries_apart takes
 * that result with the same descriptor and follows the local headers in offset order. A malformed
 * header ends the walk with no result rather than a partial one.
 */
#include "archive/zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "common/os.h"

namespace archive {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kZip64EndRecord = 0x06064b50;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint32_t kZip32Max = 0xFFFFFFFF;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kHeaderWindow = 64 * 1024;

// Decodes a little-endian number from its highest byte down, so 50 4B 01 02 gives 0x02014b50.
// Callers must have checked the range. The cast keeps bytes above 0x7F from being sign-extended.
uint64_t le(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// A short read counts as a failure, so on success `out` holds exactly `size` bytes.
bool read_at(int fd, uint64_t offset, size_t size, std::string& out) {
    out.assign(size, '\0');
    const Result<size_t> got = os::read_full_at(fd, out.data(), size, offset);
    return got.ok() && *got == size;
}

// Replaces the 32-bit fields that say "see the ZIP64 field" by the values of the ZIP64 extra
// field of a central header, which holds only those, in this order.
bool apply_zip64_extra(std::string_view extra, uint64_t& size, uint64_t& compressed,
                       uint64_t& offset) {
    const std::string field(extra);
    size_t at = 0;
    while (at + 4 <= field.size()) {
        const uint64_t id = le(field, at, 2);
        const size_t length = le(field, at + 2, 2);
        if (at + 4 + length > field.size()) return false;
        if (id == kZip64Extra) {
            size_t value_at = at + 4;
            for (uint64_t* value : {&size, &compressed, &offset}) {
                // Only saturated values take up room in the field. With size and offset saturated
                // and compressed at 1000, size comes from the first 8 bytes and offset from the
                // next 8.
                if (*value != kZip32Max) continue;
                if (value_at + 8 > at + 4 + length) return false;
                *value = le(field, value_at, 8);
                value_at += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    // Without a ZIP64 field, a value still saturated has no real number to stand for it, which is
    // a failure.
    return size != kZip32Max && compressed != kZip32Max && offset != kZip32Max;
}

// Whether `length` bytes from `start` end at or before `limit`.
bool fits(uint64_t start, uint64_t length, uint64_t limit) {
    // Subtracting rather than adding keeps a huge length from wrapping round: start 100, length
    // 51, limit 150 compares 51 with 50 and fails.
    return start <= limit && length <= limit - start;
}

}  // namespace

std::optional<Directory> read_directory(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 22) return std::nullopt;
    const auto file_size = static_cast<uint64_t>(info.st_size);
    // The end record is 22 bytes plus a comment of at most 65535, so it cannot start before this
    // tail.
    const uint64_t tail_size = std::min<uint64_t>(file_size, 22 + 0xFFFF);
    const uint64_t tail_start = file_size - tail_size;
    std::string tail;
    if (!read_at(fd, tail_start, tail_size, tail)) return std::nullopt;

    // The end record: the last signature whose comment length reaches the end of the file.
    size_t end = std::string::npos;
    // The decrement comes before the body, so the first position tried is size - 22; a 22-byte
    // tail tries position 0 alone.
    for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
        if (le(tail, at, 4) == kEndRecord && at + 22 + le(tail, at + 20, 2) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return std::nullopt;
    uint64_t count = le(tail, end + 10, 2);
    uint64_t dir_size = le(tail, end + 12, 4);
    uint64_t dir_offset = le(tail, end + 16, 4);
    if (count == 0xFFFF || dir_size == kZip32Max || dir_offset == kZip32Max) {
        // ZIP64: the locator sits just before the end record.
        const uint64_t end_pos = tail_start + end;
        std::string locator, record;
        if (end_pos < 20 || !read_at(fd, end_pos - 20, 20, locator) ||
            le(locator, 0, 4) != kZip64Locator || !read_at(fd, le(locator, 8, 8), 56, record) ||
            le(record, 0, 4) != kZip64EndRecord) {
            return std::nullopt;
        }
        count = le(record, 32, 8);
        dir_size = le(record, 40, 8);
        dir_offset = le(record, 48, 8);
    }
    // This also bounds the buffer below by the file's size, whatever the record declares.
    if (dir_offset > file_size || dir_size > file_size - dir_offset) return std::nullopt;
    std::string dir;
    if (!read_at(fd, dir_offset, dir_size, dir)) return std::nullopt;

    Directory directory;
    directory.offset = dir_offset;
    size_t at = 0;
    // The count may be any 64-bit number, but each round uses at least 46 bytes of `dir`, so the
    // bounds check ends the loop.
    for (uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dir.size() || le(dir, at, 4) != kCentralHeader) return std::nullopt;
        const size_t name_len = le(dir, at + 28, 2);
        const size_t extra_len = le(dir, at + 30, 2);
        const size_t rest = name_len + extra_len + le(dir, at + 32, 2);
        if (at + 46 + rest > dir.size()) return std::nullopt;
        DirectoryEntry entry;
        entry.name = dir.substr(at + 46, name_len);
        uint64_t size = le(dir, at + 24, 4);
        entry.compressed_size = le(dir, at + 20, 4);
        entry.header_offset = le(dir, at + 42, 4);
        const std::string_view extra(dir.data() + at + 46 + name_len, extra_len);
        if ((size == kZip32Max || entry.compressed_size == kZip32Max ||
             entry.header_offset == kZip32Max) &&
            !apply_zip64_extra(extra, size, entry.compressed_size, entry.header_offset)) {
            return std::nullopt;
        }
        directory.entries.push_back(std::move(entry));
        at += 46 + rest;
    }
    return directory;
}

// Works in offset order, so each entry needs comparing only with the end of the one before it.
// Gaps between entries are accepted.
bool entries_apart(int fd, const Directory& directory) {
    const std::vector<DirectoryEntry>& entries = directory.entries;
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return entries[a].header_offset < entries[b].header_offset;
    });
    // Local headers are read through a window, as many small entries share one read.
    std::string window;
    uint64_t window_start = 0;
    uint64_t free_from = 0;  // where the next entry may start
    for (const size_t index : order) {
        const DirectoryEntry& entry = entries[index];
        if (entry.header_offset < free_from ||
            !fits(entry.header_offset, kLocalHeaderSize, directory.offset)) {
            return false;
        }
        // The window starts out empty, so the first entry always fills it; a header that straddles
        // its end starts a new one.
        if (entry.header_offset < window_start ||
            entry.header_offset + kLocalHeaderSize > window_start + window.size()) {
            window_start = entry.header_offset;
            const size_t length = static_cast<size_t>(
                std::min<uint64_t>(kHeaderWindow, directory.offset - window_start));
            if (!read_at(fd, window_start, length, window)) return false;
        }
        const size_t at = static_cast<size_t>(entry.header_offset - window_start);
        if (le(window, at, 4) != kLocalHeader) return false;
        // The local header has its own name and extra lengths, which may differ from the central
        // ones, so the data's start must come from here.
        const uint64_t data_start = entry.header_offset + kLocalHeaderSize +
                                    le(window, at + 26, 2) + le(window, at + 28, 2);
        if (!fits(data_start, entry.compressed_size, directory.offset)) return false;
        // A header at 0 with a 5-byte name, no extra field and 100 data bytes gives 135; a next
        // header at 134 is refused.
        free_from = data_start + entry.compressed_size;
    }
    return true;
}

}  // namespace archive
