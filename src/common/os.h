// The few system calls used in several places, each wrapped once with its retry rules, and the
// owner of a file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "common/result.h"

namespace os {

// The system's message for an error number (e.g. "No space left on device"): the text of every
// failure of a system call that reaches a reply.
std::string error_text(int error);

// Owns one file descriptor and closes it when dropped, on every path.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Hands the descriptor to a new owner, which closes it itself.
    int release() { return std::exchange(fd_, -1); }

    // Closes now: the last report of a failed write to a file comes from its close. The error is
    // the system's message.
    Status close();

  private:
    int fd_ = -1;
};

// Writes all of `size` bytes to `fd`, retrying short and interrupted writes. The error is the
// system's message for the failure.
Status write_all(int fd, const void* data, size_t size);

// Reads into `data` until `size` bytes are in or the file ends, retrying short and interrupted
// reads; the count read, short of `size` only at the end of the file. The error is the system's
// message.
Result<size_t> read_full(int fd, void* data, size_t size);

// As read_full, from `offset` on, leaving the file offset where it is.
Result<size_t> read_full_at(int fd, void* data, size_t size, uint64_t offset);

// Fills `out` from the system's random source, retrying interrupted reads. Ends the process when
// the system has no randomness to give: nothing that needs it (ids, the bridge's key) can be
// made safely without it.
void random_bytes(std::span<uint8_t> out);

}  // namespace os
