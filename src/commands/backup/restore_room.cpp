/*
 * Judges an archive by its declared sizes alone: each entry's ratio, then the total against the
 * archive, then the room on the disk, the first failure deciding the message.
 */
#include "commands/backup/restore_room.h"

namespace commands {

namespace restore_room {
namespace {

constexpr const char* kOutOfProportion =
    "Arquivo ZIP recusado: uma entrada declara um tamanho descompactado mais de mil vezes maior "
    "que o seu tamanho compactado.";
constexpr const char* kNoSpace = "Espaço livre em disco insuficiente para restaurar este backup.";
constexpr uint64_t kMaxInflation = 1000;
constexpr uint64_t kFreeSpaceMargin = 64ull << 20;

}  // namespace

// Live 100 and restored 150 give 200 + 50 = 250; a smaller restored database adds no growth.
uint64_t database_overhead(uint64_t live_bytes, uint64_t restored_bytes) {
    return 2 * live_bytes + (restored_bytes > live_bytes ? restored_bytes - live_bytes : 0);
}

Status check_declared_sizes(const std::vector<DeclaredSize>& entries, uint64_t archive_bytes,
                            uint64_t extra_bytes, uint64_t free_bytes) {
    uint64_t declared = 0;
    for (const DeclaredSize& entry : entries) {
        // Divides because compressed times 1000 could overflow: 2500 bytes need at least 3
        // compressed, as 2500 / 1000 is 2 with a remainder. An empty entry passes.
        if (entry.compressed < entry.size / kMaxInflation ||
            (entry.compressed == entry.size / kMaxInflation && entry.size % kMaxInflation != 0)) {
            return Error{kOutOfProportion};
        }
        // Sticks at the maximum instead of wrapping round to a small total.
        declared = entry.size > UINT64_MAX - declared ? UINT64_MAX : declared + entry.size;
    }
    if (archive_bytes < declared / kMaxInflation ||
        (archive_bytes == declared / kMaxInflation && declared % kMaxInflation != 0)) {
        return Error{kOutOfProportion};
    }
    const uint64_t needed =
        declared > UINT64_MAX - extra_bytes ? UINT64_MAX : declared + extra_bytes;
    // The first test keeps the subtraction from wrapping; exactly 64 MiB left over is enough.
    if (needed > free_bytes || free_bytes - needed < kFreeSpaceMargin) return Error{kNoSpace};
    return ok_status();
}

}  // namespace restore_room

}  // namespace commands
