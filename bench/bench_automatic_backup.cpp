// An automatic backup run of a shop with 1,000 clients (5 visits each) and 500 photos of 800 x 800
// (lossless WebP, about 700 KB each, which deflate cannot shrink): the archive, its copy into a
// second folder and the thinning, as the run does them after a closing. Beside it, how long the
// commands that the window calls meanwhile take: a read of the client list and a new client.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/backup/automatic_backup.h"
#include "commands/clients.h"
#include "db/db.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr size_t kClients = 1000;
constexpr size_t kVisitsPerClient = 5;
constexpr size_t kPhotos = 500;
constexpr size_t kMeanPhotoBytes = 700u << 10;

void fill_random(std::string& out, uint64_t seed) {
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= out.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(out.data() + i, &x, 8);
    }
}

// "prefix" and the number (appended: GCC 12 misreads `"literal" + std::string` here).
std::string numbered(std::string prefix, size_t number) {
    prefix += std::to_string(number);
    return prefix;
}

// Runs `sql` once per row of `rows`, binding each row's texts in order.
void insert_rows(sqlite3* db, const char* sql, const std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            sqlite3_bind_text(insert, static_cast<int>(i + 1), row[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The shop's data folder and a second folder, made once per process and removed at exit.
struct Shop {
    fs::path root;
    fs::path second_folder;
    app::AppState state;
    size_t photo_bytes = 0;

    Shop() {
        std::string pattern = (fs::temp_directory_path() / "quirovana-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        state.db_path = root / "quirovana.db";
        state.media_dir = root / "medias";
        state.backup_dir = root / "backups";
        second_folder = root / "pendrive";
        fs::create_directories(state.media_dir);
        fs::create_directories(second_folder);
        make_database();
        std::string photo;
        for (size_t i = 0; i < kPhotos; ++i) {
            photo.resize(kMeanPhotoBytes / 2 + (i * 7919 % kPhotos) * kMeanPhotoBytes / kPhotos);
            fill_random(photo, i + 1);
            std::ofstream(state.media_dir / (numbered("foto_", i) + ".webp"),
                          std::ios::binary)
                .write(photo.data(), static_cast<std::streamsize>(photo.size()));
            photo_bytes += photo.size();
        }
        (void)set_automatic_backup_folder(state, second_folder.string());
    }
    ~Shop() { fs::remove_all(root); }

    void make_database() {
        (void)db::init_db(state.db_path.string());
        std::vector<std::vector<std::string>> clients, visits;
        for (size_t c = 0; c < kClients; ++c) {
            const std::string id = numbered("c", c);
            clients.push_back({id, numbered("Cliente ", c)});
            for (size_t v = 0; v < kVisitsPerClient; ++v) {
                visits.push_back({numbered(id + "v", v), id});
            }
        }
        sqlite3* db = nullptr;
        sqlite3_open(state.db_path.c_str(), &db);
        sqlite3_exec(db, "BEGIN; INSERT INTO users (id, name, pin_hash, role) VALUES "
                         "('u', 'Ana', 'x', 'barber');",
                     nullptr, nullptr, nullptr);
        insert_rows(db,
                    "INSERT INTO clients (id, name, phone, notes) VALUES (?, ?, '(11) 91234-5678', "
                    "'Prefere máquina 2 nas laterais, tesoura em cima; barba desenhada.')",
                    clients);
        insert_rows(db,
                    "INSERT INTO visits (id, client_id, user_id, visit_date, services, "
                    "total_amount, payment_method, notes) VALUES (?, ?, 'u', "
                    "'2025-05-10T10:00:00-03:00', '[\"Corte\",\"Barba\"]', 85.0, 'pix', "
                    "'Degradê navalhado.')",
                    visits);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Shop& shop() {
    static Shop s;
    return s;
}

// One run a day, as after each evening's closing.
Result<AutomaticBackup> run_once(const app::AppState& state,
                                 std::chrono::system_clock::time_point when) {
    return run_automatic_backup(state, [when] { return when; });
}

// Argument 1: with the copy into the second folder; 0: the archive and the thinning alone.
void BM_AutomaticRun(benchmark::State& st) {
    Shop& s = shop();
    const fs::path settings = s.root / backup_settings::kSettingsFile;
    if (st.range(0) == 0) fs::remove(settings);
    if (st.range(0) == 1) (void)set_automatic_backup_folder(s.state, s.second_folder.string());
    auto day = std::chrono::system_clock::now() + std::chrono::days(1000 * st.range(0));
    uint64_t archive_bytes = 0;
    for (auto _ : st) {
        day += 24h;
        const auto result = run_once(s.state, day);
        if (!result.ok() || !result->last_run || result->last_run->failure) {
            st.SkipWithError("the run failed");
            break;
        }
        archive_bytes = static_cast<uint64_t>(result->last_run->size.value_or(0));
    }
    st.counters["archive_MB"] = static_cast<double>(archive_bytes) / 1e6;
    st.counters["database_MB"] = static_cast<double>(fs::file_size(s.state.db_path)) / 1e6;
    st.counters["photos_MB"] = static_cast<double>(s.photo_bytes) / 1e6;
}
BENCHMARK(BM_AutomaticRun)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// What the window's own calls cost while a run goes on: the client list and a new client, one
// after another on this thread (as the UI thread runs them) until the run ends.
void BM_CommandsDuringARun(benchmark::State& st) {
    Shop& s = shop();
    auto day = std::chrono::system_clock::now() + std::chrono::days(3000);
    double slowest_read_ms = 0, slowest_write_ms = 0, total_ms = 0;
    size_t calls = 0;
    for (auto _ : st) {
        day += 24h;
        std::atomic<bool> ended{false};
        std::thread run([&] {
            (void)run_once(s.state, day);
            ended = true;
        });
        while (!ended) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(get_clients(s.state));
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(create_client(s.state, "Novo", "(11) 90000-0000",
                                                   std::nullopt, std::nullopt));
            const auto t2 = std::chrono::steady_clock::now();
            const double read = std::chrono::duration<double, std::milli>(t1 - t0).count();
            const double write = std::chrono::duration<double, std::milli>(t2 - t1).count();
            slowest_read_ms = std::max(slowest_read_ms, read);
            slowest_write_ms = std::max(slowest_write_ms, write);
            total_ms += read + write;
            calls += 2;
        }
        run.join();
    }
    st.counters["slowest_get_clients_ms"] = slowest_read_ms;
    st.counters["slowest_create_client_ms"] = slowest_write_ms;
    st.counters["mean_call_ms"] = calls ? total_ms / static_cast<double>(calls) : 0;
}
BENCHMARK(BM_CommandsDuringARun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
