// The restore's zip reader: libzip reads and checks each entry's data, and the central directory
// as stored (zip_directory.h) vouches for the names and the layout, which libzip does not tell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/os.h"
#include "common/result.h"

struct zip;
struct zip_file;

namespace archive {

struct ZipEntry {
    // The name as the zip format reads it (code page 437 unless flagged UTF-8), in UTF-8; nothing
    // when the stored name holds a NUL, which the reader would cut short there.
    std::optional<std::string> name;
    uint64_t size = 0;  // as declared
    uint64_t compressed_size = 0;
};

// One entry's data, read in order; the reader checks its CRC-32 once the end is read.
class ZipEntryReader {
  public:
    // Reads up to `size` bytes into `data`: the count, 0 at the end of the entry. The error is the
    // reader's text.
    Result<size_t> read(void* data, size_t size);

  private:
    friend class ZipReader;
    struct Close {
        void operator()(zip_file* file) const;
    };
    std::unique_ptr<zip_file, Close> file_;
};

class ZipReader {
  public:
    // Opens the archive at `fd`, which it takes over. An archive the reader refuses, one whose
    // entries share bytes or lie outside it, and one whose directory the reader reads otherwise
    // than it is stored, fail with `invalid_prefix` before the reader's text; a failure to read an
    // entry's record fails with the reader's text alone.
    static Result<ZipReader> open(os::UniqueFd fd, std::string_view invalid_prefix);

    // Every entry in central-directory order.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The archive file's size in bytes (0 when it cannot be told).
    uint64_t size_bytes() const { return size_bytes_; }

    // Starts reading entry `index`; the error is the reader's text.
    Result<ZipEntryReader> open_entry(size_t index);

  private:
    struct Discard {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Discard> archive_;
    std::vector<ZipEntry> entries_;
    uint64_t size_bytes_ = 0;
};

}  // namespace archive
