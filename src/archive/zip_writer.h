// A zip writer for the backup archive. Every entry is deflated at level 6 with fixed header
// fields (DOS date 1980-01-01 00:00:00, made by Unix 4.6, needs 2.0, mode 0100644, UTF-8 flag
// only for non-ASCII names, no data descriptor, no extra field, no entry comment, no ZIP64), so
// the same files always give the same bytes. Entries are compressed in parallel on the worker pool and
// written in order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace archive {

// One entry to write: its stored name and how to obtain its bytes (called on the writing thread
// or on a pool worker).
struct EntrySource {
    std::string name;
    std::function<Result<std::vector<uint8_t>>()> load;
};

enum class ZipStage { entries, central_directory };

struct ZipError {
    ZipStage stage;
    std::string message;
};

// Writes the whole archive to `fd` from its current position (normally an empty file). Up to
// `threads` pool workers load and compress entries, a few ahead of the one being written; the
// caller writes, and compresses too when no worker is free. An entry that cannot be loaded or
// written stops the archive at that entry. `comment` (at most 65,535 bytes) becomes the archive's
// comment, which readers show and otherwise pass over.
std::optional<ZipError> write_zip(int fd, const std::vector<EntrySource>& entries,
                                  unsigned threads, std::string_view comment = {});

// Whether the archive open at `fd` ends with an end record whose comment is exactly `comment`,
// as write_zip leaves it. Reads only the file's last bytes and leaves the file offset as it is.
bool has_archive_comment(int fd, std::string_view comment);

// The largest size or offset the classic (non-ZIP64) format can hold.
inline constexpr uint64_t kMaxZip32 = 0xFFFFFFFEull;

// The writer's text for a file too big for an archive without ZIP64.
inline constexpr const char* kTooLargeText = "File too large for a zip archive without ZIP64";

}  // namespace archive
