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
    app::StateRegistry registry;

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

Fixture& shared_fixture() {
    static Fixture fixture;
    return fixture;
}

void BM_GetUsersThroughDispatch(benchmark::State& st) {
    Fixture& fixture = shared_fixture();
    size_t bytes = 0;
    for (auto _ : st) {
        host::dispatch_command(
            host::Call{"get_users", nlohmann::json::object()},
            [&](host::Reply reply) { bytes = reply.json.size(); }, fixture.registry);
    }
    st.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetUsersThroughDispatch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One PIN login: the salted slow hash dominates; it must stay well under what a person notices.
void BM_LoginByPin(benchmark::State& st) {
    Fixture& fixture = shared_fixture();
    const AppState& state = *fixture.registry.get<AppState>();
    const std::string id = (*get_users(state)).front().id;
    for (auto _ : st) benchmark::DoNotOptimize(login_by_pin(state, id, "1234"));
}
BENCHMARK(BM_LoginByPin)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
