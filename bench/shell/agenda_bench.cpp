// The agenda of a busy shop through the real window: 20 professionals and 5,000 appointments (a
// year, about 14 a day), timed inside the page. First paint: from the reply of get_appointments,
// the last call of the view's load chain, to the first paint that shows the grid with its blocks
// (median of 7 arrivals at the view, after one warm-up). Day change: from the click on "Próximo
// dia" to the next paint (median of 60 clicks after 10 warm-up clicks). Paint is taken as the
// first task after the frame that follows the DOM change: requestAnimationFrame, then a zero
// timeout. The figures move with the machine's load: run it on a quiet machine.
//
// agenda_bench [program]: measures another build of the program instead of this one.
#include <algorithm>
#include <iostream>

#include "page_steps.h"
#include "window_bench.h"

namespace {

using namespace e2e;

constexpr int kProfessionals = 20;
constexpr int kAppointments = 5000;
constexpr int kClients = 300;
constexpr int kDays = 365;

// The year written straight into the database file (through the bridge it takes minutes, one
// synced write per booking): day d (from half a year back) gets its k-th appointment with
// professional k at 08:00 + 45 k minutes, so every day shows about 14 blocks in 14 columns.
std::string seed_sql(int total, int days, int professionals, int clients) {
    const std::string n = std::to_string(total), d = std::to_string(days);
    const std::string k = "(i / " + d + ")";
    return "WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < " + n +
           " - 1), "
           "c AS (SELECT id, row_number() OVER (ORDER BY rowid) - 1 AS n FROM clients), "
           "u AS (SELECT id, row_number() OVER (ORDER BY rowid) - 1 AS n FROM users) "
           "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration, "
           "notes, status) SELECT 'bench-' || i, c.id, u.id, 's' || (1 + i % 5), "
           "date('now', 'localtime', '-" +
           std::to_string(days / 2) + " days', '+' || (i % " + d +
           ") || ' days') || ' ' || printf('%02d:%02d', (480 + 45 * " + k +
           ") / 60, "
           "(480 + 45 * " +
           k +
           ") % 60), "
           "CASE WHEN i % 3 THEN 30 ELSE 45 END, "
           "CASE WHEN i % 4 THEN NULL ELSE 'Cliente prefere tesoura' END, 'pending' "
           "FROM seq JOIN c ON c.n = i % " +
           std::to_string(clients) + " JOIN u ON u.n = " + k + " % " +
           std::to_string(professionals) + ";";
}

// Arms the measurement of the next arrival at the agenda: the time the reply of get_appointments
// reaches the page, and the paint after the grid's blocks are in the document. The bridge is
// frozen, so the reply is recognised where the bridge reads it: the JSON text of the year's
// appointments, the one reply that large.
constexpr const char* kArmFirstPaint = R"JS(
    const [total] = arguments;
    if (!window.benchParse) {
      window.benchParse = JSON.parse;
      JSON.parse = function (text, reviver) {
        const started = performance.now();
        const value = window.benchParse.call(JSON, text, reviver);
        if (Array.isArray(value) && value.length >= total && value[0] && "start_time" in value[0]) {
          window.benchLoad = { parse_ms: performance.now() - started, replied: performance.now() };
        }
        return value;
      };
    }
    window.benchLoad = null;
    window.benchFirstPaint = null;
    const observer = new MutationObserver(() => {
      if (!window.benchLoad || !document.querySelector("[data-appointment]")) return;
      observer.disconnect();
      const committed = performance.now();
      requestAnimationFrame(() => setTimeout(() => {
        window.benchFirstPaint = { ...window.benchLoad, committed, painted: performance.now(),
          blocks: document.querySelectorAll("[data-appointment]").length };
      }));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    return null;
)JS";

constexpr const char* kDayChanges = R"JS(
    const [count, warmUp] = arguments;
    const done = arguments[arguments.length - 1];
    const next = document.querySelector('button[title="Próximo dia"]');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    (async () => {
      const times = [];
      const blocks = [];
      const idle = [];
      const js = [];
      for (let i = 0; i < count; ++i) {
        await frame();
        const t = performance.now();
        await frame();
        idle.push(performance.now() - t);
      }
      for (let i = 0; i < warmUp; ++i) {
        next.click();
        await frame();
      }
      for (let i = 0; i < count; ++i) {
        await frame();
        const t0 = performance.now();
        next.click();
        await Promise.resolve();
        js.push(performance.now() - t0);
        await frame();
        times.push(performance.now() - t0);
        blocks.push(document.querySelectorAll("[data-appointment]").length);
      }
      return { times, blocks, idle, js };
    })().then(done, (e) => done(String(e)));
)JS";

}  // namespace

int main(int argc, char** argv) {
    try {
        // Another build of the program can be measured in the same window set-up, alternately
        // with this one, as the figures move with the machine's load.
        BenchWindow window(argc > 1 ? std::filesystem::path(argv[1]) : test_binary());
        TestHome& home = window.home;
        WebDriver& web = window.web;
        log_in_as_new_owner(web, "Lumo Varest", "2468");

        Json user_ids = Json::array({must(web, "get_users")[0]["id"]});
        for (int i = 1; i < kProfessionals; ++i) {
            user_ids.push_back(must(web, "create_user",
                                    {{"name", "Profissional " + std::to_string(i)},
                                     {"pin", "1234"},
                                     {"role", "barber"}})["id"]);
        }
        Json client_ids = Json::array();
        for (int i = 0; i < kClients; ++i) {
            client_ids.push_back(must(web, "create_client",
                                      {{"name", "Cliente " + std::to_string(i)},
                                       {"phone", "11 9" + std::to_string(10000000 + i)}})["id"]);
        }
        Process sqlite(ProcessOptions{
            .argv = {"/usr/bin/sqlite3", (home.app_data() / "quirovana.db").string(),
                     seed_sql(kAppointments, kDays, kProfessionals, kClients)},
            .env = {},
            .stdout_file = {},
            .stderr_file = home.root() / "sqlite.err",
        });
        if (sqlite.wait_for(std::chrono::seconds(60)) != 0) {
            throw std::runtime_error("seeding: " + read_text(home.root() / "sqlite.err"));
        }
        const size_t stored = must(web, "get_appointments").size();
        std::cout << "seeded " << stored << " appointments of " << kProfessionals
                  << " professionals and " << kClients << " clients\n";

        std::vector<double> first_paints, loads, commits;
        int blocks_on_arrival = 0;
        for (int run = 0; run < 8; ++run) {
            open_view(web, "Painel Geral");
            web.execute(kArmFirstPaint, Json::array({kAppointments}));
            open_view(web, "Agenda");
            const Json r =
                web.wait_until("return window.benchFirstPaint;", std::chrono::seconds(30));
            if (run == 0) continue;  // warm-up: first layout of the view's code and styles
            first_paints.push_back(r["painted"].get<double>() - r["replied"].get<double>());
            commits.push_back(r["committed"].get<double>() - r["replied"].get<double>());
            loads.push_back(r["parse_ms"].get<double>());
            blocks_on_arrival = r["blocks"].get<int>();
        }
        std::cout << "agenda first paint after the load (" << kProfessionals << " columns, "
                  << blocks_on_arrival << " blocks on the day, median of " << first_paints.size()
                  << "): " << median(first_paints) << " ms (worst " << max_of(first_paints)
                  << " ms; DOM ready after " << median(commits) << " ms)\n";
        std::cout << "  (the bridge's JSON.parse of the " << kAppointments
                  << " appointments before it, not counted: " << median(loads) << " ms)\n";

        const Json changes =
            web.execute_async(kDayChanges, Json::array({60, 10}), std::chrono::minutes(2));
        if (!changes.is_object()) throw std::runtime_error("day changes: " + changes.dump());
        const std::vector<double> times = changes["times"].get<std::vector<double>>();
        const std::vector<int> blocks = changes["blocks"].get<std::vector<int>>();
        std::cout << "day change (\"Próximo dia\") to the next paint, median of " << times.size()
                  << ": " << median(times) << " ms (worst " << max_of(times) << " ms; "
                  << *std::min_element(blocks.begin(), blocks.end()) << " to "
                  << *std::max_element(blocks.begin(), blocks.end()) << " blocks a day)\n";
        std::cout << "  of which the page's own work (click to the document changed): "
                  << median(changes["js"].get<std::vector<double>>())
                  << " ms; a frame with no change at all takes "
                  << median(changes["idle"].get<std::vector<double>>()) << " ms here\n";
        web.delete_session();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "agenda bench failed: " << e.what() << "\n";
        return 1;
    }
}
