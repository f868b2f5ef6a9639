// The few system calls used in several places, each wrapped once with its retry rules.
#pragma once

#include <cstddef>

#include "common/result.h"

namespace os {

// Writes all of `size` bytes to `fd`, retrying short and interrupted writes. The error is the
// system's message for the failure (e.g. "No space left on device").
Status write_all(int fd, const void* data, size_t size);

}  // namespace os
