// The restore's refusal of archives that declare far more than they hold or than the disk can
// take, checked on the sizes the central directory declares before anything is written.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"

namespace commands {

namespace restore_room {

// The sizes an archive's central directory declares for one entry.
struct DeclaredSize {
    uint64_t size = 0;
    uint64_t compressed = 0;
};

// Refuses entries that declare more than a thousand times their compressed size, or together
// more than a thousand times the archive's size, and entries that together with `extra_bytes`
// would leave less than a safety margin of `free_bytes`.
Status check_declared_sizes(const std::vector<DeclaredSize>& entries, uint64_t archive_bytes,
                            uint64_t extra_bytes, uint64_t free_bytes);

// The room that replacing a live database of `live_bytes` with one of `restored_bytes` needs
// beside the staged files: the .bak copy and the rollback journal, each about the live size,
// and the live file's growth.
uint64_t database_overhead(uint64_t live_bytes, uint64_t restored_bytes);

}  // namespace restore_room

}  // namespace commands
