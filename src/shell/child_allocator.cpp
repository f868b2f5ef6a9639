/*
 * Appends the mmap threshold, 1048576 bytes, to the GLIBC_TUNABLES list unless an entry already
 * sets it, and exports the result.
 */
#include "shell/child_allocator.h"

#include <cstdlib>

namespace shell {

std::string child_malloc_tunables(std::string_view existing) {
    constexpr std::string_view kName = "glibc.malloc.mmap_threshold=";
    std::string tunables(existing);
    // Entries are "name=value" separated by ':'.
    for (size_t start = 0; start <= tunables.size();) {
        // The last entry has no ':' behind it, so npos is cut to the size; start then becomes size
        // + 1, which ends the loop.
        const size_t end = std::min(tunables.find(':', start), tunables.size());
        if (std::string_view(tunables).substr(start, end - start).starts_with(kName)) {
            return tunables;
        }
        start = end + 1;
    }
    if (!tunables.empty()) tunables += ':';
    tunables += kName;
    tunables += std::to_string(kChildMmapThreshold);
    return tunables;
}

void set_child_malloc_tunables() {
    const char* existing = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = child_malloc_tunables(existing ? existing : "");
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

}  // namespace shell
