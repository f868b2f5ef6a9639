#include "common/os.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace os {

Status write_all(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{std::generic_category().message(errno)};
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return ok_status();
}

}  // namespace os
