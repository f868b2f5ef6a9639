/*
 * Gathers small writes in memory and hands them to the descriptor in blocks through write_all. The
 * calls go create, write, finish; finish closes the descriptor, after which write and finish both
 * answer with the EBADF message.
 */
#include "common/buffered_file_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace os {

Result<BufferedFileWriter> BufferedFileWriter::create(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return Error{error_text(errno)};
    return BufferedFileWriter(std::move(fd));
}

// The buffered bytes are copied, and the source's count drops to zero so that they have one owner.
BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(std::move(other.fd_)), used_(std::exchange(other.used_, 0)), buffer_(other.buffer_) {}

Status BufferedFileWriter::flush_buffer() {
    // The count is cleared before the write, so a failed block is not written again by a later
    // flush.
    const size_t pending = used_;
    used_ = 0;
    return write_all(fd_.get(), buffer_.data(), pending);
}

Status BufferedFileWriter::write(const uint8_t* data, size_t size) {
    if (!fd_) return Error{error_text(EBADF)};
    // With 8000 bytes pending, 300 more would pass 8192, so the 8000 go out first and the 300
    // start at offset 0. An exact fit stays buffered.
    if (used_ + size > kCapacity) QV_TRY(flush_buffer());
    // Data as large as the buffer goes straight to the file.
    if (size >= kCapacity) return write_all(fd_.get(), data, size);
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
    return ok_status();
}

Status BufferedFileWriter::finish() {
    if (!fd_) return Error{error_text(EBADF)};
    // The descriptor is closed even when the flush failed, and the flush's error, being the
    // earlier one, is reported.
    Status flushed = flush_buffer();
    Status closed = fd_.close();
    return flushed.ok() ? closed : flushed;
}

}  // namespace os
