// Backup export and restore of a data folder with a 20 MB database and 200 MB of photo-like
// (incompressible) files, next to Info-ZIP's `zip -6 -r -X` of the same files; and the restore of
// an archive of 60,000 small files, where the cost per file shows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/backup/backup.h"
#include "db/db.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;

// The mean photo size is kPhotoBytes / kPhotoCount, here exactly 1 MiB. Changing either constant
// moves that mean, and with it the balance between cost per file and cost per byte.
constexpr size_t kPhotoBytes = 200u << 20;
constexpr size_t kPhotoCount = 200;
constexpr size_t kDatabaseBytes = 20u << 20;

// A xorshift generator writes eight bytes per step, so the last size % 8 bytes keep what the
// buffer held: a size of 1,148,190 leaves 6 bytes untouched. The state must not be zero, because
// the shifts would then yield zeros for ever; the + 1 turns seed 0 into state 1. The multiplier is
// odd, so different seeds start from different states and equal-sized buffers do not simply repeat
// each other.
void fill_random(std::string& out, uint64_t seed) {
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= out.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(out.data() + i, &x, 8);
    }
}

// The data folder, made once per process and removed at exit.
struct Fixture {
    fs::path root;
    app::AppState state;
    size_t total_bytes = 0;

    Fixture() {
        // mkdtemp replaces the X characters in place, so it needs a writable string of its own
        // rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "quirovana-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        state.db_path = root / "quirovana.db";
        state.media_dir = root / "medias";
        state.backup_dir = root / "backups";
        fs::create_directories(state.media_dir);
        make_database();
        std::string photo;
        for (size_t i = 0; i < kPhotoCount; ++i) {
            // Sizes spread between 0.5x and 1.5x of the mean, as photos are.
            const size_t mean = kPhotoBytes / kPhotoCount;
            // 7919 shares no factor with 200, so i * 7919 % 200 takes each value from 0 to 199
            // once, in scattered order. Photo 0 gets 524,288 bytes; photo 1 gives 119, hence
            // 524,288 + 623,902 = 1,148,190 bytes.
            photo.resize(mean / 2 + (i * 7919 % kPhotoCount) * mean / kPhotoCount);
            fill_random(photo, i + 1);
            std::ofstream(state.media_dir / ("foto_" + std::to_string(i) + ".webp"),
                          std::ios::binary)
                .write(photo.data(), static_cast<std::streamsize>(photo.size()));
            total_bytes += photo.size();
        }
        // The database is measured after make_database has committed and closed it, so its rows
        // count towards the throughput.
        total_bytes += fs::file_size(state.db_path);
    }
    ~Fixture() { fs::remove_all(root); }

    void make_database() {
        // The program's own database (a restore takes no other), its client notes filled.
        (void)db::init_db(state.db_path.string());
        sqlite3* db = nullptr;
        sqlite3_open(state.db_path.c_str(), &db);
        // One transaction spans all the inserts; without it SQLite would commit each row
        // separately and the set-up would take far longer.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO clients (id, name, phone, notes) VALUES "
                           "(lower(hex(randomblob(16))), 'Cliente', hex(randomblob(100)), ?)",
                           -1, &insert, nullptr);
        // Mostly text (compressible, like real rows) with some random bytes.
        for (size_t i = 0; i < kDatabaseBytes / 600; ++i) {
            const std::string notes = "Corte degradê com navalha, barba modelada, cliente " +
                                      std::to_string(i) + std::string(300, 'x');
            sqlite3_bind_text(insert, 1, notes.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before the next pass can bind new
            // notes to it.
            sqlite3_reset(insert);
        }
        // The statement is finalized before the close, since sqlite3_close refuses a connection
        // that still has open statements.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// The static is built on the first call and shared by the export, zip and restore benchmarks, so
// each must leave the database and photos as it found them.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Throughput is counted in source bytes, not archive bytes, so it can be compared with the zip
// run. Each repetition writes to the same target path.
void BM_ExportBackup(benchmark::State& st) {
    Fixture& f = fixture();
    const std::string target = (f.root / "export.zip").string();
    for (auto _ : st) {
        auto result = export_backup_to_path(f.state, target);
        if (!result.ok()) st.SkipWithError(result.error().c_str());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * f.total_bytes));
    st.counters["archive_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    st.counters["database_MB"] = static_cast<double>(fs::file_size(f.state.db_path)) / 1e6;
}
BENCHMARK(BM_ExportBackup)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_InfoZipSameFiles(benchmark::State& st) {
    Fixture& f = fixture();
    // The old archive is deleted first because zip would otherwise update it instead of building a
    // new one. The shell's start and this deletion are part of the measured time.
    const std::string command = "cd '" + f.root.string() +
                                "' && rm -f infozip.zip && zip -6 -r -X -q infozip.zip "
                                "quirovana.db medias";
    for (auto _ : st) {
        if (std::system(command.c_str()) != 0) st.SkipWithError("zip failed");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * f.total_bytes));
}
// Real time matters here: zip works in a child process, whose CPU time would not show in this
// process's own.
BENCHMARK(BM_InfoZipSameFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The archive is exported before the loop, so only the import is timed. The target folder is not
// emptied between repetitions: the first restore meets an empty folder, the later ones whatever
// the previous restore left there.
void BM_RestoreBackup(benchmark::State& st) {
    Fixture& f = fixture();
    const std::string archive = (f.root / "restore-source.zip").string();
    if (!export_backup_to_path(f.state, archive).ok()) st.SkipWithError("export failed");
    const fs::path target = f.root / "restore-target";
    fs::create_directories(target);
    app::AppState other;
    other.db_path = target / "quirovana.db";
    other.media_dir = target / "medias";
    other.backup_dir = target / "backups";
    for (auto _ : st) {
        auto result = import_backup_from_path(other, archive);
        if (!result.ok()) st.SkipWithError(result.error().c_str());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * f.total_bytes));
}
BENCHMARK(BM_RestoreBackup)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A data folder of many small media files, made once when its benchmark first runs.
struct ManySmallFiles {
    static constexpr size_t kCount = 60000;
    fs::path root;
    fs::path archive;
    size_t total_bytes = 0;

    ManySmallFiles() {
        std::string pattern = (fs::temp_directory_path() / "quirovana-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        app::AppState source;
        source.db_path = root / "source" / "quirovana.db";
        source.media_dir = root / "source" / "medias";
        source.backup_dir = root / "source" / "backups";
        fs::create_directories(source.media_dir);
        std::string file;
        for (size_t i = 0; i < kCount; ++i) {
            // Sizes cycle from 512 to 2,047 bytes: file 1,535 gets 2,047 and file 1,536 starts
            // again at 512. All 60,000 together come to about 76.7 MB.
            file.resize(512 + i % 1536);
            fill_random(file, i + 7);
            std::ofstream(source.media_dir / ("f_" + std::to_string(i) + ".webp"), std::ios::binary)
                .write(file.data(), static_cast<std::streamsize>(file.size()));
            total_bytes += file.size();
        }
        archive = root / "many.zip";
        (void)export_backup_to_path(source, archive.string());
        // The archive lies beside the source folder, not in it, so it survives this removal and
        // the source files do not occupy the disk during the restores.
        fs::remove_all(root / "source");
    }
    ~ManySmallFiles() { fs::remove_all(root); }
};

// The fixture is static in this function, so a run that filters this benchmark out never creates
// the files. Its construction falls outside the timed loop, and later repetitions reuse the
// archive.
void BM_RestoreManySmallFiles(benchmark::State& st) {
    static ManySmallFiles f;
    const fs::path target = f.root / "restore-target";
    fs::create_directories(target);
    app::AppState other;
    other.db_path = target / "quirovana.db";
    other.media_dir = target / "medias";
    other.backup_dir = target / "backups";
    for (auto _ : st) {
        auto result = import_backup_from_path(other, f.archive.string());
        if (!result.ok()) st.SkipWithError(result.error().c_str());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * f.total_bytes));
    st.counters["entries"] = static_cast<double>(ManySmallFiles::kCount);
}
BENCHMARK(BM_RestoreManySmallFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
