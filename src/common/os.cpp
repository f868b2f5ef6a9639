/*
 * Wraps the POSIX calls for reading, writing, closing and randomness. The two public readers share
 * read_loop and differ only in whether they give an offset. Failures turn errno into text through
 * error_text, except in random_bytes, which ends the process.
 */
#include "common/os.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace os {
namespace {

// The one read loop: `read`, or `pread` from `offset` when one is given.
Result<size_t> read_loop(int fd, void* data, size_t size, std::optional<uint64_t> offset) {
    auto* bytes = static_cast<uint8_t*>(data);
    size_t filled = 0;
    while (filled < size) {
        // The position moves with the bytes already read: from offset 100 with 40 bytes in, the
        // next pread starts at 140.
        const ssize_t n = offset ? ::pread(fd, bytes + filled, size - filled,
                                           static_cast<off_t>(*offset + filled))
                                 : ::read(fd, bytes + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{error_text(errno)};
        }
        // Zero means the end of the file, so a short count is a success that the caller has to
        // compare with the size it asked for.
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

}  // namespace

std::string error_text(int error) {
    return std::generic_category().message(error);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

Status UniqueFd::close() {
    // The member becomes -1 before the result is known, so the destructor does not close the same
    // number again, even after a failure. By then it could belong to another open file.
    if (::close(std::exchange(fd_, -1)) != 0) return Error{error_text(errno)};
    return ok_status();
}

Status write_all(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{error_text(errno)};
        }
        // A short write moves the pointer on, and the loop sends the rest. A size of zero makes no
        // system call.
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return ok_status();
}

Result<size_t> read_full(int fd, void* data, size_t size) {
    return read_loop(fd, data, size, std::nullopt);
}

Result<size_t> read_full_at(int fd, void* data, size_t size, uint64_t offset) {
    return read_loop(fd, data, size, offset);
}

void random_bytes(std::span<uint8_t> out) {
    size_t filled = 0;
    while (filled < out.size()) {
        // getrandom may give fewer bytes than asked, so each call continues where the last one
        // stopped.
        const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("getrandom");
            std::abort();
        }
        filled += static_cast<size_t>(n);
    }
}

}  // namespace os
