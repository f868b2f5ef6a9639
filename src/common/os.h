// The few system calls used in several places, each wrapped once with its retry rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"

namespace os {

// Writes all of `size` bytes to `fd`, retrying short and interrupted writes. The error is the
// system's message for the failure (e.g. "No space left on device").
Status write_all(int fd, const void* data, size_t size);

// Fills `out` from the system's random source, retrying interrupted reads. Ends the process when
// the system has no randomness to give: nothing that needs it (ids, the bridge's key) can be
// made safely without it.
void random_bytes(std::span<uint8_t> out);

}  // namespace os
