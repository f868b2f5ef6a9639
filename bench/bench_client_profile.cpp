// The client profile of a client with 60 style photos of about 150 KB each: every file is read
// and Base64-encoded into the reply on the UI thread, so this is the profile's worst case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "commands/clients.h"
#include "db/db.h"
#include "host/command_table.h"

using namespace commands;  // the commands under test

namespace {

constexpr int kPhotos = 60;
constexpr size_t kPhotoBytes = 150 * 1024;

// A data folder with one client, one visit and the photo files, removed at exit.
class ProfileData {
  public:
    ProfileData() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quirovana-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        state_.db_path = root_ / "quirovana.db";
        state_.media_dir = root_ / "medias";
        std::filesystem::create_directories(state_.media_dir);
        check(db::init_db(state_.db_path));
        auto conn = db::open_connection(state_.db_path);
        check(conn);
        check(
            conn->execute("INSERT INTO users (id, name, pin_hash, role) "
                          "VALUES ('u1', 'Bruno', 'x', 'barber')"));
        check(conn->execute("INSERT INTO clients (id, name, phone) VALUES ('c1', 'Carla', '1')"));
        check(conn->execute(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method) VALUES ('v1', 'c1', 'u1', '2026-03-01T10:00:00-03:00', "
            "'[\"Corte\"]', 50, 'pix')"));
        std::mt19937_64 random(42);
        std::string bytes(kPhotoBytes, '\0');
        for (int i = 0; i < kPhotos; ++i) {
            for (char& b : bytes) b = static_cast<char>(random());
            const std::string number = std::to_string(i);
            const std::string name = "photo-" + number + ".webp";
            std::ofstream(state_.media_dir / name, std::ios::binary) << bytes;
            check(
                conn->run("INSERT INTO visit_photos (id, visit_id, client_id, file_path, "
                          "created_at) VALUES (?, 'v1', 'c1', ?, ?)",
                          number, name, db::now_rfc3339()));
        }
    }
    ~ProfileData() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const app::AppState& state() const { return state_; }

  private:
    template <class R>
    static void check(const R& result) {
        if (!result.ok()) {
            std::fprintf(stderr, "set-up failed: %s\n", result.error().c_str());
            std::abort();
        }
    }

    std::filesystem::path root_;
    app::AppState state_;
};

const ProfileData& data() {
    static const ProfileData instance;
    return instance;
}

// The command body alone, as the page's call waits for it.
void BM_ClientProfileBody(benchmark::State& s) {
    const app::AppState& state = data().state();
    for (auto _ : s) {
        auto profile = get_client_profile(state, "c1");
        if (!profile.ok() || profile->photos.size() != kPhotos) s.SkipWithError("bad profile");
        benchmark::DoNotOptimize(profile);
    }
}
BENCHMARK(BM_ClientProfileBody)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The body plus turning the profile into the JSON reply text.
void BM_ClientProfileWithReply(benchmark::State& s) {
    const app::AppState& state = data().state();
    for (auto _ : s) {
        const host::Reply reply = host::to_reply(get_client_profile(state, "c1"));
        if (!reply.ok) s.SkipWithError("failed");
        benchmark::DoNotOptimize(reply.json.data());
    }
}
BENCHMARK(BM_ClientProfileWithReply)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The reply written in one pass, as the command table sends it.
void BM_ClientProfileReplyOnePass(benchmark::State& s) {
    const app::AppState& state = data().state();
    for (auto _ : s) {
        const Result<JsonText> reply = get_client_profile_reply(state, "c1");
        if (!reply.ok()) s.SkipWithError("failed");
        benchmark::DoNotOptimize(reply->text.data());
    }
}
BENCHMARK(BM_ClientProfileReplyOnePass)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
