// The allocator setting the program hands to the web view's processes.
#include <gtest/gtest.h>

#include "shell_core/web_process_environment.h"

namespace shell {
namespace {

TEST(ChildMallocTunables, AddsTheThresholdAndKeepsWhatTheUserSet) {
    const std::string ours = "glibc.malloc.mmap_threshold=1048576";
    const struct {
        const char* existing;
        std::string expected;
    } cases[] = {
        {"", ours},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:" + ours},
        {"glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536"},
        {"glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=65536",
         "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=65536"},
        // A different tunable whose name merely contains ours is not ours.
        {"xglibc.malloc.mmap_threshold=1", "xglibc.malloc.mmap_threshold=1:" + ours},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(child_malloc_tunables(c.existing), c.expected) << c.existing;
    }
}

}  // namespace
}  // namespace shell
