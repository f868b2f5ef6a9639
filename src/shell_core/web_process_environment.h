// The environment the web view's own processes (page, network) start with: how their allocator
// and their script collector work, read once when each of them starts.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The smallest block that gets a mapping of its own in the page's processes.
inline constexpr long kChildMmapThreshold = 1L << 20;

// `existing` (GLIBC_TUNABLES as the program found it, maybe empty) with the mmap threshold added;
// a threshold the user already set is kept.
std::string child_malloc_tunables(std::string_view existing);

// Sets the environment of every process started from now on; what the user already set is kept.
// Call it before any thread starts: the environment is not safe to change while others read it.
void set_web_process_environment();

}  // namespace shell
