// The views in the real window (run by `make bench`): a client profile with 60 photos of about
// 150 KB from the click on the client's card to the gallery painted; the clients view with 10,000
// clients, its first paint and a keystroke in its search field to the next paint. The data is
// seeded by this fixture straight into the data folder (sqlite3 and ImageMagick), never by the
// program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "window_bench.h"

using namespace e2e;

namespace {

constexpr int kPhotos = 60;
constexpr int kClients = 10'000;

void run(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    Process process(ProcessOptions{.argv = argv, .env = {}, .stdout_file = log, .stderr_file = log});
    if (process.wait_for(std::chrono::seconds(300)) != 0) {
        throw std::runtime_error(argv[0] + " failed: " + read_text(log));
    }
}

// Marks the time of the next click (or key press) on a matching element, and resolves once the
// page shows what `ready` tests, after the frame that paints it.
constexpr const char* kArm = R"JS(
    const [event, selector] = arguments;
    window.benchStart = null;
    document.addEventListener(event, (e) => {
        if (window.benchStart === null && e.target.closest(selector)) window.benchStart = performance.now();
    }, { capture: true, once: false });
    return null;
)JS";

// The page's policy allows no script made from text, so what `ready` tests is named, not sent.
constexpr const char* kWait = R"JS(
    const [what, count] = arguments;
    const done = arguments[arguments.length - 1];
    const tests = {
        cards: () => document.querySelectorAll('[data-testid=client-card]').length > 0,
        gallery: () => {
            const imgs = [...document.querySelectorAll('[data-testid=gallery-tile] img')];
            return imgs.length === count && imgs.filter((i) => i.getBoundingClientRect().top < innerHeight)
                .every((i) => i.complete && i.naturalWidth > 0);
        },
        painted: () => true,
    };
    const ready = tests[what];
    const poll = () => {
        if (window.benchStart !== null && ready()) {
            requestAnimationFrame(() => setTimeout(() => {
                const ms = performance.now() - window.benchStart;
                window.benchStart = null;
                done(ms);
            }, 0));
        } else {
            requestAnimationFrame(poll);
        }
    };
    poll();
)JS";

}  // namespace

int main() {
    try {
        BenchWindow window;
        TestHome& home = window.home;
        WebDriver& web = window.web;
        web.wait_for(".grid > button");

        const SeededVisit seeded = seed_visit(web, "AAA Bench", 0, "[]");
        const Json& client = seeded.client;
        const Json& visit = seeded.visit;

        // 60 noisy 800 x 800 WebP photos of about 150 KB, and 10,000 more clients.
        const auto media = home.app_data() / "medias";
        std::filesystem::create_directories(media);
        const auto photo = home.root() / "photo.webp";
        run({"/usr/bin/convert", "-seed", "7", "-size", "800x800", "plasma:fractal", "-attenuate", "0.35", "+noise", "Gaussian",
             "-quality", "80", photo.string()},
            home.root() / "convert.log");
        std::ofstream sql(home.root() / "seed.sql");
        sql << "BEGIN;\n";
        for (int i = 0; i < kPhotos; ++i) {
            const std::string name = "bench-" + std::to_string(i) + ".webp";
            std::filesystem::copy_file(photo, media / name);
            sql << "INSERT INTO visit_photos (id, visit_id, client_id, file_path, style_name, "
                   "created_at) VALUES ('p"
                << i << "', '" << visit["id"].get<std::string>() << "', '"
                << client["id"].get<std::string>() << "', '" << name << "', 'Degradê', '2026-03-01T10:"
                << (10 + i) << ":00-03:00');\n";
        }
        sql << many_clients_sql(kClients) << "COMMIT;\n";
        sql.close();
        run({"/bin/sh", "-c",
             "/usr/bin/sqlite3 '" + (home.app_data() / "quirovana.db").string() + "' < '" +
                 (home.root() / "seed.sql").string() + "'"},
            home.root() / "sqlite.log");

        // Log in through the page, which now lists the profile.
        web.execute("window.benchOldPage = true; location.reload(); return null;");
        // The grid shows its tiles (the profile and the new-profile tile) once the profiles are read.
        web.wait_until(
            "return !window.benchOldPage && document.querySelectorAll('.grid > button').length === 2;",
            std::chrono::seconds(15));
        web.click(web.find(".grid > button"));
        web.send_keys(web.wait_for("#login-pin"), "2468");
        web.click(web.find("form button[type=submit]"));
        web.wait_for("aside nav");
        web.execute(kArm, Json::array({"click", "aside nav button, [data-testid=client-card]"}));
        web.execute(kArm, Json::array({"keydown", "input[aria-label='Buscar cliente']"}));

        const std::string clients_entry = "//aside//button[contains(., 'Clientes & Galeria')]";
        const std::string dashboard_entry = "//aside//button[contains(., 'Painel Geral')]";
        std::vector<double> first_paints, profiles, keys;
        for (int round = 0; round < 6; ++round) {
            const auto reset = [&] { web.execute("window.benchStart = null; return null;"); };
            reset();
            web.click(web.find_xpath(clients_entry));
            const double first = web.execute_async(kWait, Json::array({"cards"}));
            reset();
            web.click(web.find("[data-testid=client-card]"));
            const double profile = web.execute_async(kWait, Json::array({"gallery", kPhotos}),
                                                     std::chrono::seconds(60));
            web.click(web.find_xpath(clients_entry));
            web.wait_for("input[aria-label='Buscar cliente']");
            const std::string field = web.find("input[aria-label='Buscar cliente']");
            for (const char* key : {"1", "2", "\uE003", "\uE003"}) {
                reset();
                web.send_keys(field, key);
                keys.push_back(web.execute_async(kWait, Json::array({"painted"})));
            }
            web.click(web.find_xpath(dashboard_entry));
            if (round == 0) continue;  // warm-up
            first_paints.push_back(first);
            profiles.push_back(profile);
        }
        keys.erase(keys.begin(), keys.begin() + 4);
        // The reply alone, as the page receives it, for the split of the profile's time.
        std::vector<double> replies;
        for (int i = 0; i < 5; ++i) {
            replies.push_back(web.execute_async(
                                     "const done = arguments[arguments.length - 1];"
                                     "const t0 = performance.now();"
                                     "window.__QUIROVANA_IPC__.invoke('get_client_profile', "
                                     "{ clientId: arguments[0] }).then(() => done(performance.now() - t0));",
                                     Json::array({client["id"]}))
                                  .get<double>());
        }
        const auto photo_kb = std::filesystem::file_size(photo) / 1024;
        std::cout << "client profile, " << kPhotos << " photos of " << photo_kb
                  << " KB: click on the card to the gallery painted, median of 5: "
                  << median(profiles) << " ms\n";
        std::cout << "  of which the call of get_client_profile, from the page's call to the parsed reply: "
                  << median(replies) << " ms\n";
        std::cout << "clients view, " << kClients + 1 << " clients: first paint, median of 5: "
                  << median(first_paints) << " ms\n";
        std::cout << "clients view: a keystroke in the search field to the next paint, median of "
                  << keys.size() << ": " << median(keys) << " ms\n";
        web.delete_session();
    } catch (const std::exception& e) {
        std::cerr << "views_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
