#include "common/buffered_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/os.h"

namespace {

Error system_error_text(int code) {
    return Error{std::generic_category().message(code)};
}

}  // namespace

Result<BufferedFileWriter> BufferedFileWriter::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return system_error_text(errno);
    return BufferedFileWriter(fd);
}

BufferedFileWriter::BufferedFileWriter(BufferedFileWriter&& other) noexcept
    : fd_(other.fd_), used_(other.used_), buffer_(other.buffer_) {
    other.fd_ = -1;
    other.used_ = 0;
}

BufferedFileWriter::~BufferedFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

Status BufferedFileWriter::flush_buffer() {
    const size_t pending = used_;
    used_ = 0;
    return os::write_all(fd_, buffer_.data(), pending);
}

Status BufferedFileWriter::write(const uint8_t* data, size_t size) {
    if (fd_ < 0) return system_error_text(EBADF);
    if (used_ + size > kCapacity) QV_TRY(flush_buffer());
    // Data as large as the buffer goes straight to the file.
    if (size >= kCapacity) return os::write_all(fd_, data, size);
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
    return ok_status();
}

Status BufferedFileWriter::finish() {
    if (fd_ < 0) return system_error_text(EBADF);
    Status flushed = flush_buffer();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && flushed.ok()) return system_error_text(errno);
    return flushed;
}
