// A long-time client's profile: 60 style photos as the program stores them (800 x 800 lossless
// WebP of about 1 MB). The reply names each photo by its address; the page then loads the photos
// it shows, each as stored (the full-size view) or as a gallery tile's smaller copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "commands/clients.h"
#include "commands/photos.h"
#include "db/db.h"
#include "host/command_table.h"
#include "imaging/photo_codec.h"

using namespace commands;  // the commands under test

namespace {

constexpr int kPhotos = 60;
constexpr const char* kPrefix = "quirovana://localhost/photo/";

// A photo as the program stores it: a gradient with fine grain, 800 x 800, lossless.
std::vector<uint8_t> stored_photo() {
    imaging::Square square{kPhotoSide, 3, {}};
    square.pixels.resize(static_cast<size_t>(kPhotoSide) * kPhotoSide * 3);
    std::mt19937 random(42);
    std::normal_distribution<float> grain(0.0f, 9.0f);
    for (int y = 0; y < kPhotoSide; ++y) {
        for (int x = 0; x < kPhotoSide; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float base = 40.0f + 0.2f * static_cast<float>(x + (c + 1) * y) / (c + 1);
                const float value = std::clamp(base + grain(random), 0.0f, 255.0f);
                square.pixels[(static_cast<size_t>(y) * kPhotoSide + x) * 3 + c] =
                    static_cast<uint8_t>(value);
            }
        }
    }
    std::vector<uint8_t> bytes;
    const auto encoded = imaging::encode_lossless_webp(square, [&](const uint8_t* d, size_t n) {
        bytes.insert(bytes.end(), d, d + n);
        return true;
    });
    if (!encoded.ok()) std::abort();
    return bytes;
}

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
        const std::vector<uint8_t> bytes = stored_photo();
        photo_bytes_ = bytes.size();
        for (int i = 0; i < kPhotos; ++i) {
            const std::string number = std::to_string(i);
            const std::string name = "photo-" + number + ".webp";
            std::ofstream(state_.media_dir / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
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
    size_t photo_bytes() const { return photo_bytes_; }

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
    size_t photo_bytes_ = 0;
};

const ProfileData& data() {
    static const ProfileData instance;
    return instance;
}

// The reply as the page's call waits for it: the body and its JSON text.
void BM_ClientProfileReply(benchmark::State& s) {
    const app::AppState& state = data().state();
    for (auto _ : s) {
        const host::Reply reply = host::to_reply(get_client_profile(state, "c1", kPrefix));
        if (!reply.ok) s.SkipWithError("failed");
        benchmark::DoNotOptimize(reply.json.data());
    }
}
BENCHMARK(BM_ClientProfileReply)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One photo as the page loads it: whole, or a gallery tile's copy.
void BM_StoredPhoto(benchmark::State& s) {
    const app::AppState& state = data().state();
    const PhotoSize size = s.range(0) == 0 ? PhotoSize::full : PhotoSize::tile;
    s.SetLabel((size == PhotoSize::full ? "full, " : "tile, ") +
               std::to_string(data().photo_bytes() / 1024) + " KB stored");
    size_t sent = 0;
    for (auto _ : s) {
        const auto photo = read_stored_photo(state, "photo-7.webp", size);
        if (!photo.ok()) s.SkipWithError("failed");
        sent = photo->size();
        benchmark::DoNotOptimize(photo->data());
    }
    s.counters["sent_kb"] = static_cast<double>(sent) / 1024;
}
BENCHMARK(BM_StoredPhoto)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
