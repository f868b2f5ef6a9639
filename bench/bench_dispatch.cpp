// A small command through the command table, connection open included: get_users with 20
// profiles, as the page calls it after every change of view.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "commands/users.h"
#include "db/db.h"
#include "host/dispatch.h"

namespace {

struct Fixture {
    std::filesystem::path dir;
    shell::StateRegistry registry;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / "quirovana-bench-dispatch";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto state = std::make_unique<AppState>();
        state->db_path = dir / "quirovana.db";
        std::streambuf* old = std::cout.rdbuf(nullptr);
        (void)db::init_db(state->db_path);
        std::cout.rdbuf(old);
        for (int i = 0; i < 20; ++i) {
            (void)create_user(*state, "Profissional " + std::to_string(i), "1234",
                              i == 0 ? "admin" : "barber", std::nullopt);
        }
        registry.manage(std::move(state));
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

void BM_GetUsersThroughDispatch(benchmark::State& st) {
    static Fixture fixture;
    size_t bytes = 0;
    for (auto _ : st) {
        host::dispatch_command(host::Call{"get_users", nlohmann::json::object()},
                               [&](host::Reply reply) { bytes = reply.json.size(); },
                               fixture.registry);
    }
    st.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetUsersThroughDispatch)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
