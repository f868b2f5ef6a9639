#include "shell_core/web_process_environment.h"

#include <algorithm>
#include <cstdlib>

namespace shell {

std::string child_malloc_tunables(std::string_view existing) {
    constexpr std::string_view kName = "glibc.malloc.mmap_threshold=";
    std::string tunables(existing);
    // Entries are "name=value" separated by ':'.
    for (size_t start = 0; start <= tunables.size();) {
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

void set_web_process_environment() {
    // Painted surfaces and decoded images (a 1366 x 768 window is 4 MiB a surface) go back to
    // the system when freed, instead of staying in glibc's heaps under its rising threshold.
    const char* existing = std::getenv("GLIBC_TUNABLES");
    setenv("GLIBC_TUNABLES", child_malloc_tunables(existing ? existing : "").c_str(), 1);
    // Every collection of the page's scripts is a full one. A view the page leaves is freed only
    // by a full collection, which the generational collector seldom makes here: it weighs the
    // script heap (a few MiB) and not the left views' elements and layout behind it. On a heap
    // that small a full collection costs nothing the views can measure.
    setenv("JSC_useGenerationalGC", "0", 0);
}

}  // namespace shell
