// How the web view's own processes (page, network) allocate memory: they inherit GLIBC_TUNABLES
// from the program, read once when each of them starts.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The smallest block that gets a mapping of its own in the page's processes.
inline constexpr long kChildMmapThreshold = 1L << 20;

// `existing` (GLIBC_TUNABLES as the program found it, maybe empty) with the mmap threshold added;
// a threshold the user already set is kept.
std::string child_malloc_tunables(std::string_view existing);

// Sets GLIBC_TUNABLES for every process started from now on. Call it before any thread starts:
// the environment is not safe to change while other threads read it.
void set_child_malloc_tunables();

}  // namespace shell
