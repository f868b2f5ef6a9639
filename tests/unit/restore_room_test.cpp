// The restore's checks of declared sizes against the archive and the free disk space.
#include "commands/backup/restore_room.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

using namespace commands;  // the commands under test

namespace {

using testing_support::expect_error;

// Two rules are checked: declared sizes may be at most a thousand times the compressed ones, for
// each entry and for the whole archive, and the sizes plus the extra bytes must leave a margin of
// free space. The margin can be read from two cases: 10 + 5 MiB fit in 79 MiB free and 10 + 6 do
// not, so it is 64 MiB.
TEST(DeclaredSizes, RatioAndFreeSpaceWithItsMargin) {
    constexpr uint64_t kMiB = 1 << 20;
    struct Case {
        std::string label;
        std::vector<restore_room::DeclaredSize> entries;
        uint64_t extra;
        uint64_t free;
        bool accepted;
        std::optional<uint64_t> archive = std::nullopt;  // else the compressed sizes' sum
    };
    // With no entries and no free space the answer is still a refusal, because the margin is
    // needed anyway. When entries share bytes, each passes alone at 1000 to 1, but their 2000000
    // bytes need an archive of at least 2000.
    const std::vector<Case> cases = {
        {"nothing taken", {}, 0, 0, false},
        {"empty entries", {{0, 0}, {0, 2}}, 0, 100 * kMiB, true},
        {"exactly a thousand times", {{1000000, 1000}}, 0, 100 * kMiB, true},
        {"one byte past a thousand times", {{1000001, 1000}}, 0, 100 * kMiB, false},
        {"a 4 GiB declaration of 4 MB", {{0xFFFFFFFFull, 4000000}}, 0, 100 * kMiB, false},
        {"fits with the margin", {{10 * kMiB, 10 * kMiB}}, 5 * kMiB, 79 * kMiB, true},
        {"the copy of the database tips it", {{10 * kMiB, 10 * kMiB}}, 6 * kMiB, 79 * kMiB, false},
        {"sizes add up", {{20 * kMiB, 20 * kMiB}, {20 * kMiB, 20 * kMiB}}, 0, 100 * kMiB, false},
        {"sums that would overflow",
         {{UINT64_MAX, UINT64_MAX}, {UINT64_MAX, UINT64_MAX}},
         0,
         UINT64_MAX,
         false},
        {"entries sharing bytes: together a thousand times the archive",
         {{1000000, 1000}, {1000000, 1000}},
         0,
         100 * kMiB,
         true,
         2000},
        {"entries sharing bytes: together past a thousand times the archive",
         {{1000000, 1000}, {1000000, 1000}},
         0,
         100 * kMiB,
         false,
         1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        uint64_t compressed = 0;
        // In the overflow case this sum wraps round, which is well defined for unsigned integers.
        for (const auto& entry : c.entries) compressed += entry.compressed;
        EXPECT_EQ(restore_room::check_declared_sizes(c.entries, c.archive.value_or(compressed),
                                                     c.extra, c.free)
                      .ok(),
                  c.accepted);
    }
    EXPECT_EQ(expect_error(restore_room::check_declared_sizes({{kMiB, kMiB}}, kMiB, 0, kMiB)),
              "Espaço livre em disco insuficiente para restaurar este backup.");
    // The entry itself is exactly at the limit, 1000 to 1. The archive size of 0 is what causes
    // the refusal.
    EXPECT_EQ(expect_error(restore_room::check_declared_sizes({{1000, 1}}, 0, 0, 100 * kMiB)),
              "Arquivo ZIP recusado: uma entrada declara um tamanho descompactado mais de mil "
              "vezes maior que o seu tamanho compactado.");
}

// Replacing the live database needs room for its .bak copy and its rollback journal (each about
// the live size) and for the live file to grow to the restored size.
TEST(DeclaredSizes, ADatabaseNeedsRoomForItsCopyItsJournalAndItsGrowth) {
    // Twice the live size plus the growth: 3000 and 8000 give 6000 + 5000 = 11000. When the
    // restored file is smaller, the growth counts as zero; an unsigned difference would wrap to a
    // huge number.
    const struct {
        uint64_t live, restored, needed;
    } cases[] = {{0, 5000, 5000}, {8000, 3000, 16000}, {3000, 8000, 11000}, {4000, 4000, 8000}};
    for (const auto& c : cases) {
        EXPECT_EQ(restore_room::database_overhead(c.live, c.restored), c.needed)
            << c.live << " -> " << c.restored;
    }
}

}  // namespace
