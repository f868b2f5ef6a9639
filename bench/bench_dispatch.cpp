// A small command through the command table, connection open included: get_users with 20
// profiles, as the page calls it after every change of view.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "commands/users.h"
#include "db/db.h"
#include "host/dispatch.h"

using namespace commands;  // the commands under test

namespace {

struct Fixture {
    std::filesystem::path dir;
    app::StateRegistry registry;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / "quirovana-bench-dispatch";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto state = std::make_unique<app::AppState>();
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
    const app::AppState& state = *fixture.registry.get<app::AppState>();
    const std::string id = (*get_users(state)).front().id;
    for (auto _ : st) benchmark::DoNotOptimize(login_by_pin(state, id, "1234"));
}
BENCHMARK(BM_LoginByPin)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The argument texts of everyday calls as the bridge sends them (long byte arrays travel beside
// the text in Base64): an appointment, and a profile with a small byte array left inline.
void BM_ParseCallArgs(benchmark::State& st) {
    const std::string appointment =
        R"({"clientId":"0b6f3a52-5d1e-4c39-9f2a-8e7d6c5b4a31","userId":"7c2e9d14-)"
        R"(3b8a-4f6e-a1d2-5e4f3c2b1a09","serviceId":"s1","startTime":"2024-05-01 09:15",)"
        R"("duration":30,"notes":"Corte e barba; máquina 2 nas laterais."})";
    const std::string profile =
        R"({"name":"Profissional","pin":"1234","role":"barber","imageBytes":[)"
        R"(137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,1,0,0,0,1,8,6,0,0,0,31,21,196,)"
        R"(137,0,0,0,13,73,68,65,84,120,156,99,248,255,255,63,0,5,254,2,254,167,53,129,132]})";
    const std::string& text = st.range(0) == 0 ? appointment : profile;
    for (auto _ : st) benchmark::DoNotOptimize(host::parse_call_args(text));
    st.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseCallArgs)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
