/*
 * Writes a deflate-only zip archive without ZIP64 to a descriptor, front to back, and can check a
 * file's end for a given archive comment. write_zip has entries loaded and compressed into slots
 * on worker threads, while a single writer empties the slots in order, keeps the running offset
 * and notes a central record for each. The central directory and end record follow once all
 * entries are written. Limits are checked before values are narrowed to the format's 16-bit and
 * 32-bit fields.
 */
#include "archive/zip_writer.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "runtime/parallel.h"

#include "common/os.h"

namespace archive {
namespace {

constexpr int kLevel = 6;
constexpr uint16_t kVersionNeeded = 20;             // 2.0: deflate
constexpr uint16_t kVersionMadeBy = (3 << 8) | 46;  // Unix, 4.6
constexpr uint16_t kMethodDeflate = 8;
// Time and date are fixed, so the headers do not depend on when the archive is written.
constexpr uint16_t kDosTime = 0;                        // 00:00:00
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The high 16 bits hold the Unix mode: a regular file, rw-r--r--.
constexpr uint32_t kExternalAttributes = 0100644u << 16;
constexpr uint16_t kFlagUtf8 = 1 << 11;

// The outcome of one entry: a non-empty `error` means that the other fields are not to be used.
struct Compressed {
    std::string error;
    uint32_t crc = 0;
    uint64_t size = 0;
    std::vector<uint8_t> data;
};

// What the central directory must repeat about an entry already written; `offset` is where its
// local header starts.
struct CentralRecord {
    std::string name;
    uint16_t flags;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint32_t offset;
};

// Builds headers in memory with the low byte first, as zip stores numbers: u32(0x04034b50) appends
// 50 4B 03 04.
class Bytes {
  public:
    void u16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void text(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    const std::vector<uint8_t>& bytes() const { return out_; }

  private:
    std::vector<uint8_t> out_;
};

bool has_non_ascii(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

using os::write_all;

// Loads the whole entry into memory and compresses it in one call. The CRC and `size` describe the
// uncompressed bytes; `data` is the raw deflate stream.
Compressed compress_entry(const EntrySource& source, libdeflate_compressor* compressor) {
    Compressed out;
    auto loaded = source.load();
    if (!loaded.ok()) {
        out.error = loaded.error();
        return out;
    }
    std::vector<uint8_t> input = std::move(loaded).value();
    if (input.size() > kMaxZip32) {
        out.error = kTooLargeText;
        return out;
    }
    out.size = input.size();
    out.crc = libdeflate_crc32(0, input.data(), input.size());
    // The buffer has the worst-case size for this input, since libdeflate returns 0 when the
    // output does not fit.
    out.data.resize(libdeflate_deflate_compress_bound(compressor, input.size()));
    const size_t written = libdeflate_deflate_compress(compressor, input.data(), input.size(),
                                                       out.data.data(), out.data.size());
    if (written == 0) {
        out.error = "Deflate compression failed";
        return out;
    }
    if (written > kMaxZip32) {
        out.error = kTooLargeText;
        return out;
    }
    out.data.resize(written);
    // Finished entries wait in their slots for the writer, so the unused part of the worst-case
    // buffer is given up first.
    out.data.shrink_to_fit();
    return out;
}

// Compressors are costly to set up and not to be shared between threads at once: each entry
// borrows one, and they are freed with the archive.
class Compressors {
  public:
    // Returns the compressor to the pool instead of freeing it. unique_ptr skips its deleter for
    // null, so a failed allocation never enters the pool.
    struct GiveBack {
        Compressors* owner;
        void operator()(libdeflate_compressor* c) const { owner->give_back(c); }
    };
    using Borrowed = std::unique_ptr<libdeflate_compressor, GiveBack>;

    Compressors() = default;
    Compressors(const Compressors&) = delete;
    Compressors& operator=(const Compressors&) = delete;
    // Frees only what is idle, so every borrowed compressor must have been returned by then.
    ~Compressors() {
        for (libdeflate_compressor* c : idle_) libdeflate_free_compressor(c);
    }

    // Null inside when out of memory.
    Borrowed borrow() {
        {
            // The lock covers only the pool; a new compressor is allocated after the inner block
            // has released it.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                libdeflate_compressor* c = idle_.back();
                idle_.pop_back();
                return Borrowed(c, GiveBack{this});
            }
        }
        return Borrowed(libdeflate_alloc_compressor(kLevel), GiveBack{this});
    }

  private:
    void give_back(libdeflate_compressor* c) {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
    }

    std::mutex mutex_;
    std::vector<libdeflate_compressor*> idle_;
};

// Loads and compresses entry `source`; what goes wrong is the entry's error.
Compressed load_and_compress(const EntrySource& source, Compressors& compressors) {
    const Compressors::Borrowed compressor = compressors.borrow();
    if (!compressor) {
        Compressed out;
        out.error = "Out of memory";
        return out;
    }
    // An exception from the loader or an allocation becomes the entry's error, so the writer
    // reports it in its turn like any other failure.
    try {
        return compress_entry(source, compressor.get());
    } catch (const std::exception& e) {  // a file too big for memory, say
        Compressed out;
        out.error = e.what();
        return out;
    }
}

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr size_t kEndRecordSize = 22;

// Writes the directory and then the end record at the descriptor's current position, which must be
// `offset` bytes into the archive. Both are built in memory first, so a broken limit is reported
// before any of their bytes are written.
Status write_central_directory(int fd, const std::vector<CentralRecord>& records, uint64_t offset,
                               std::string_view comment) {
    if (records.size() > 0xFFFF) return Error{"Too many entries for a zip archive without ZIP64"};
    if (comment.size() > 0xFFFF) return Error{"Archive comment too long"};
    Bytes dir;
    for (const CentralRecord& r : records) {
        dir.u32(0x02014b50);
        dir.u16(kVersionMadeBy);
        dir.u16(kVersionNeeded);
        dir.u16(r.flags);
        dir.u16(kMethodDeflate);
        dir.u16(kDosTime);
        dir.u16(kDosDate);
        dir.u32(r.crc);
        dir.u32(r.compressed_size);
        dir.u32(r.size);
        // The narrowing loses nothing, as write_zip refuses names longer than 0xFFFF before it
        // adds a record.
        dir.u16(static_cast<uint16_t>(r.name.size()));
        dir.u16(0);  // extra field
        dir.u16(0);  // comment
        dir.u16(0);  // disk number
        dir.u16(0);  // internal attributes
        dir.u32(kExternalAttributes);
        dir.u32(r.offset);
        dir.text(r.name);
    }
    const uint64_t dir_size = dir.bytes().size();
    if (offset > kMaxZip32 || dir_size > kMaxZip32 || offset + dir_size > kMaxZip32) {
        return Error{kTooLargeText};
    }
    Bytes end;
    end.u32(kEndRecordSignature);
    end.u16(0);
    end.u16(0);
    // The format asks for the entries on this disk and the entries in total; with a single disk
    // they are equal.
    end.u16(static_cast<uint16_t>(records.size()));
    end.u16(static_cast<uint16_t>(records.size()));
    end.u32(static_cast<uint32_t>(dir_size));
    end.u32(static_cast<uint32_t>(offset));
    end.u16(static_cast<uint16_t>(comment.size()));
    end.text(std::string(comment));
    QV_TRY(write_all(fd, dir.bytes().data(), dir.bytes().size()));
    return write_all(fd, end.bytes().data(), end.bytes().size());
}

}  // namespace

// Offsets count from 0, so `fd` must stand at the start of an empty file. After a failure the
// bytes already written stay there, and the caller has to discard them.
std::optional<ZipError> write_zip(int fd, const std::vector<EntrySource>& entries,
                                  unsigned threads, std::string_view comment) {
    std::vector<CentralRecord> records;
    uint64_t offset = 0;
    std::optional<ZipError> failure;
    Compressors compressors;
    // One slot per entry, sized up front: workers assign to different elements and the vector
    // never reallocates under them.
    std::vector<Compressed> slots(entries.size());
    // Entries are loaded and compressed on the worker pool while the caller writes them in
    // order; work stays a few entries ahead of the writer so that memory stays bounded.
    const auto compress = [&](size_t i) { slots[i] = load_and_compress(entries[i], compressors); };
    const auto write = [&](size_t i) {
        const std::string& name = entries[i].name;
        if (name.size() > 0xFFFF) {
            failure = ZipError{ZipStage::entries, "File name too long"};
            return false;
        }
        // Moving the result out lets its memory go when this call ends, instead of being held
        // until the archive is finished.
        const Compressed entry = std::move(slots[i]);
        slots[i] = Compressed{};
        if (!entry.error.empty()) {
            failure = ZipError{ZipStage::entries, entry.error};
            return false;
        }
        // Tested before the header is written, because this entry's offset must fit the 32-bit
        // field in its central record.
        if (offset > kMaxZip32) {
            failure = ZipError{ZipStage::entries, kTooLargeText};
            return false;
        }
        // The flag tells readers that the name is UTF-8; a plain ASCII name reads the same either
        // way and goes without.
        const uint16_t flags = has_non_ascii(name) ? kFlagUtf8 : 0;
        CentralRecord record{name,
                             flags,
                             entry.crc,
                             static_cast<uint32_t>(entry.data.size()),
                             static_cast<uint32_t>(entry.size),
                             static_cast<uint32_t>(offset)};
        Bytes local;
        local.u32(0x04034b50);
        local.u16(kVersionNeeded);
        local.u16(flags);
        local.u16(kMethodDeflate);
        local.u16(kDosTime);
        local.u16(kDosDate);
        local.u32(record.crc);
        // The sizes and CRC are known already, as the entry is fully compressed, so the header
        // needs no patching afterwards and no data descriptor.
        local.u32(record.compressed_size);
        local.u32(record.size);
        local.u16(static_cast<uint16_t>(name.size()));
        local.u16(0);  // extra field
        local.text(name);
        Status status = write_all(fd, local.bytes().data(), local.bytes().size());
        if (status.ok()) status = write_all(fd, entry.data.data(), entry.data.size());
        if (!status.ok()) {
            failure = ZipError{ZipStage::entries, status.error()};
            return false;
        }
        // With a 5-byte name and 100 compressed bytes this adds 30 + 5 + 100 = 135, where the next
        // local header starts.
        offset += local.bytes().size() + entry.data.size();
        records.push_back(std::move(record));
        return true;
    };
    // The writer plus up to `threads` threads that compress.
    runtime::parallel_in_order(entries.size(), std::max(1u, threads) + 1, std::max(2u, threads * 2),
                             compress, write);
    // An entry's failure must return before the central directory is written, or the archive would
    // look complete while lacking entries.
    if (failure) return failure;
    const Status finished = write_central_directory(fd, records, offset, comment);
    if (!finished.ok()) return ZipError{ZipStage::central_directory, finished.error()};
    return std::nullopt;
}

// Looks only where the end record must be if the file ends with exactly this comment, without
// searching. For a 10-byte comment it reads the last 32 bytes: signature at 0, comment length at
// 20, comment at 22.
bool has_archive_comment(int fd, std::string_view comment) {
    const size_t tail_size = kEndRecordSize + comment.size();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) < tail_size) return false;
    std::string tail(tail_size, '\0');
    const Result<size_t> got = os::read_full_at(fd, tail.data(), tail.size(),
                                                static_cast<uint64_t>(info.st_size) - tail_size);
    if (!got.ok() || *got != tail_size) return false;
    // The inner cast stops a negative char from filling the upper bits when the bytes are joined.
    const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(tail[at])); };
    const uint32_t signature = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    const size_t comment_size = byte(20) | byte(21) << 8;
    // The stored length must match too, so a longer comment that merely ends in the same text does
    // not pass.
    return signature == kEndRecordSignature && comment_size == comment.size() &&
           std::string_view(tail).substr(kEndRecordSize) == comment;
}

}  // namespace archive
