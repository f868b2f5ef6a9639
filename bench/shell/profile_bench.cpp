// A long-time client's profile in the real window at 1366 x 768 (run by `make bench`): 60 photos
// as the program stores them (800 x 800 lossless WebP of about 960 KB, one a month for five
// years). A real click on the client's card, timed to the frames the X server shows: the first
// changed frame, the gallery painted (the last frame before the screen rests) and the first frame
// that already looked as the screen at rest (the fade's easing tail moves pixels by less than a
// step the eye sees, which the last frame waits for). Inside the page:
// the gallery's visible pictures loaded, and the longest time its main thread was held while the
// profile opened (a timer that should fire every 4 ms, and the longest gap between its runs). The
// web process's memory (PSS, and its anonymous part) on the clients view before, with the gallery
// open, and after the profile was left (5 s after each opening, and 30 s after the last).
//
// profile_bench [program]: another build of the program, to compare two builds on one machine
// (run the two in turn, as the figures move with the machine's load).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "proc_stats.h"
#include "screen_steps.h"
#include "window_bench.h"

using namespace e2e;

namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kPhotos = 60;
constexpr int kRounds = 5;  // each after one warm-up
// Pictures of a busy gallery may come seconds apart: only this long a rest ends the opening.
constexpr auto kQuiet = std::chrono::milliseconds(6000);
constexpr auto kTimeout = std::chrono::seconds(40);
// A view change or a row of pictures changes far more than this; the spinner or a hover far less.
constexpr size_t kAnswerPixels = 5000;
// Where the pointer rests: beside the sidebar, over no control.
constexpr Rect kAside{264, 4, 1, 1};
constexpr const char* kPin = "2468";
constexpr const char* kClientsEntry = "Clientes & Galeria";

// A noisy gradient, stored losslessly: about the size of a real photo that the program stored.
std::filesystem::path stored_photo(const std::filesystem::path& folder) {
    const auto path = folder / "lossless-800-960kb.webp";
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(folder);
    const auto partial = std::filesystem::path(path).concat(".part.webp");
    Process convert(ProcessOptions{
        .argv = {"/usr/bin/convert", "-seed", "7", "-size", "800x800", "gradient:navy-orange",
                 "-attenuate", "0.14", "+noise", "Gaussian", "-define", "webp:lossless=true",
                 partial.string()},
        .env = {},
        .stdout_file = {},
        .stderr_file = {},
    });
    if (convert.wait_for(std::chrono::seconds(120)) != 0) {
        throw std::runtime_error("convert failed for " + path.string());
    }
    std::filesystem::rename(partial, path);
    return path;
}

// The client's photos: the files in the media folder, a row each, one month apart.
void seed_photos(const TestHome& home, const SeededVisit& seeded,
                 const std::filesystem::path& photo) {
    const auto media = home.app_data() / "medias";
    std::filesystem::create_directories(media);
    std::ostringstream sql;
    sql << "BEGIN;\n";
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = "long-time-" + std::to_string(i) + ".webp";
        std::filesystem::copy_file(photo, media / name);
        char created_at[32];
        std::snprintf(created_at, sizeof created_at, "%04d-%02d-10T10:00:00-03:00", 2021 + i / 12,
                      i % 12 + 1);
        sql << "INSERT INTO visit_photos (id, visit_id, client_id, file_path, style_name, "
               "tools_used, created_at) VALUES ('p"
            << i << "', '" << seeded.visit["id"].get<std::string>() << "', '"
            << seeded.client["id"].get<std::string>() << "', '" << name
            << "', 'Degradê', 'Máquina 1.5', '" << created_at << "');\n";
    }
    sql << "COMMIT;\n";
    run_sql(home, sql.str());
}

// Before the click: the time of the click as the page receives it; a timer that should run every
// 4 ms, whose longest gap is the longest time the main thread was held; and a watch that notes,
// a frame after it happens, when every tile of the gallery is there and each one on screen shows
// its loaded picture.
constexpr const char* kArm = R"JS(
    const [count] = arguments;
    window.benchClick = null;
    window.benchOpened = null;
    document.addEventListener("click", (e) => {
        if (window.benchClick === null && e.target.closest("[data-testid=client-card]")) {
            window.benchClick = performance.now();
        }
    }, { capture: true });
    // When the page's own steps showed in its document: the loading text, the profile, the first
    // picture given to a tile, and every tile on screen given its picture.
    window.benchSteps = {};
    const step = (name) => {
        if (window.benchClick !== null && !(name in window.benchSteps)) {
            window.benchSteps[name] = Math.round(performance.now() - window.benchClick);
        }
    };
    const steps = new MutationObserver(() => {
        if (window.benchClick === null) return;
        if (document.body.textContent.includes("Carregando perfil")) step("loading");
        if (document.querySelector("[data-testid=gallery-tile]")) step("profile");
        const pictures = [...document.querySelectorAll("[data-testid=gallery-tile] img[src]")];
        if (pictures.length > 0) step("first picture");
        if (pictures.length >= 8) { step("8 pictures"); steps.disconnect(); }
    });
    steps.observe(document.body, { childList: true, subtree: true, attributes: true,
                                   attributeFilter: ["src"] });
    const beat = { last: performance.now(), longest: 0, on: true, frames: [] };
    const frame = (t) => {
        if (!beat.on) return;
        if (window.benchClick !== null) beat.frames.push(Math.round(t - window.benchClick));
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const tick = () => {
        if (!beat.on) return;
        const now = performance.now();
        beat.longest = Math.max(beat.longest, now - beat.last);
        beat.last = now;
        setTimeout(tick, 4);
    };
    setTimeout(tick, 4);
    const shown = (tile) => {
        const r = tile.getBoundingClientRect();
        return r.bottom > 0 && r.top < innerHeight;
    };
    const loaded = (tile) => {
        const img = tile.querySelector("img");
        return img !== null && img.complete && img.naturalWidth > 0;
    };
    const watch = () => {
        const tiles = [...document.querySelectorAll("[data-testid=gallery-tile]")];
        const onScreen = tiles.filter(shown);
        if (window.benchClick !== null && tiles.length === count && onScreen.length > 0 &&
            onScreen.every(loaded)) {
            requestAnimationFrame(() => setTimeout(() => {
                beat.on = false;
                window.benchOpened = { ms: performance.now() - window.benchClick,
                                       longest: beat.longest, onScreen: onScreen.length,
                                       frames: beat.frames,
                                       steps: window.benchSteps };
            }, 0));
        } else {
            requestAnimationFrame(watch);
        }
    };
    watch();
    return null;
)JS";

// The tiles on screen whose picture is not in: where they lie and what their image holds.
constexpr const char* kMissingTiles = R"JS(
    const scroller = document.querySelector("main") ?? document.body;
    return [...document.querySelectorAll("[data-testid=gallery-tile]")].flatMap((tile, index) => {
        const r = tile.getBoundingClientRect();
        const img = tile.querySelector("img");
        if (!(r.bottom > 0 && r.top < innerHeight) || (img && img.complete && img.naturalWidth > 0)) {
            return [];
        }
        return [{ index, top: r.top, bottom: r.bottom, innerHeight,
                  src: img ? img.getAttribute("src") : null, complete: img ? img.complete : null,
                  className: img ? img.className : null }];
    });
)JS";

// The program's web processes: their PSS, and its anonymous part (their own heap, which does not
// move with what other processes on the machine map), in MiB.
struct WebMemory {
    double pss = 0;
    double anon = 0;
};

WebMemory web_process_memory(const Process& driver) {
    WebMemory memory;
    for (int pid : process_tree(driver.pid())) {
        if (!command_name(pid).starts_with(kWebProcessName)) continue;
        if (const auto figures = process_figures(pid)) {
            memory.pss += figures->pss_mib;
            memory.anon += figures->anon_mib;
        }
    }
    return memory;
}

class ProfileBench {
  public:
    ProfileBench(BenchWindow& window, ScreenWatch& screen)
        : window_(window), web_(window.web), screen_(screen) {}

    struct Opening {
        ScreenChange screen;
        double loaded_ms = 0;
        double longest_task_ms = 0;
        int tiles_on_screen = 0;
    };

    // From the clients view: a real click on the client's card, the frames that follow, and the
    // page's own figures.
    Opening open_profile() {
        screen_.move_pointer(kAside.x, kAside.y);
        const Frame before = at_rest();
        const Rect card = rect_of(web_, "//*[@data-testid='client-card']");
        web_.execute(kArm, Json::array({kPhotos}));
        screen_.move_pointer(card.x + card.width / 2, card.y + card.height / 2);
        const Clock::time_point down = screen_.click();
        screen_.move_pointer(kAside.x, kAside.y);
        Opening opening;
        opening.screen = screen_.follow(before, down, {kAside.grown(24)}, kAnswerPixels, kQuiet,
                                        kTimeout);
        try {
            web_.wait_until("return window.benchOpened !== null;", kTimeout);
        } catch (const std::exception&) {
            throw std::runtime_error("the gallery never showed all its pictures on screen: " +
                                     web_.execute(kMissingTiles).dump());
        }
        const Json page = web_.execute("return window.benchOpened;");
        opening.loaded_ms = page["ms"].get<double>();
        opening.longest_task_ms = page["longest"].get<double>();
        opening.tiles_on_screen = page["onScreen"].get<int>();
        if (std::getenv("PROFILE_BENCH_FRAMES") != nullptr) {
            std::cout << "  frames drawn by the page (ms after the click): " << page["frames"].dump()
                      << "\n  its steps (ms after the click): " << page["steps"].dump() << "\n";
        }
        return opening;
    }

    // Back to the clients view, as a user goes.
    void leave_profile() {
        open_view(web_, kClientsEntry);
        web_.wait_for("[data-testid=client-card]");
    }

    WebMemory web_memory() { return web_process_memory(window_.driver); }

    Frame at_rest() {
        web_.execute_async(kPageAtRest, Json::array(), std::chrono::seconds(60));
        return screen_.settle({kAside.grown(24)}, kQuiet, kTimeout);
    }

  private:
    BenchWindow& window_;
    WebDriver& web_;
    ScreenWatch& screen_;
};

}  // namespace

int main(int argc, char** argv) {
    std::cout.setf(std::ios::unitbuf);
    try {
        const std::filesystem::path program = argc > 1 ? argv[1] : test_binary();
        BenchWindow window(program);
        WebDriver& web = window.web;
        ScreenWatch screen(shared_display(), kWindowTitle);
        // The window opens maximized: WebDriver gives it its size back first.
        web.set_window_size(kWidth, kHeight);
        screen.resize(kWidth, kHeight);
        screen.focus();
        web.wait_until("return innerWidth === arguments[0] && innerHeight === arguments[1];", 10s,
                       Json::array({kWidth, kHeight}));

        const SeededVisit seeded = seed_visit(web, "Cliente de Longa Data", 0, "[]");
        const auto photo = stored_photo(QUIROVANA_BENCH_PHOTOS_DIR);
        seed_photos(window.home, seeded, photo);
        reload_login_grid(web, 1);
        log_in(web, "Lumo Varest", kPin);
        open_view(web, kClientsEntry);
        web.wait_for("[data-testid=client-card]");

        ProfileBench bench(window, screen);
        bench.at_rest();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const WebMemory memory_before = bench.web_memory();
        std::vector<double> first, painted, as_at_rest, loaded, longest, open_memory, left_memory,
            open_anon, left_anon;
        int on_screen = 0;
        for (int round = 0; round <= kRounds; ++round) {
            const ProfileBench::Opening opening = bench.open_profile();
            bench.at_rest();
            const WebMemory open = bench.web_memory();
            bench.leave_profile();
            bench.at_rest();
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const WebMemory left = bench.web_memory();
            if (round == 0) continue;  // warm-up
            first.push_back(opening.screen.first_ms);
            painted.push_back(opening.screen.last_ms);
            as_at_rest.push_back(opening.screen.as_at_rest_ms);
            loaded.push_back(opening.loaded_ms);
            longest.push_back(opening.longest_task_ms);
            open_memory.push_back(open.pss);
            left_memory.push_back(left.pss);
            open_anon.push_back(open.anon);
            left_anon.push_back(left.anon);
            on_screen = opening.tiles_on_screen;
        }
        // The web process given time to collect and hand back what the last opening left.
        std::this_thread::sleep_for(std::chrono::seconds(25));
        const WebMemory settled_memory = bench.web_memory();
        const auto runs = [](const std::vector<double>& values) {
            std::ostringstream text;
            for (double v : values) text << " " << static_cast<long>(v + 0.5);
            return text.str();
        };
        std::cout << "client profile, " << kPhotos << " lossless photos of "
                  << std::filesystem::file_size(photo) / 1024 << " KB, " << kWidth << " x "
                  << kHeight << ", medians of " << kRounds << " after a warm-up:\n"
                  << "  click to the first changed frame: " << median(first) << " ms (runs:"
                  << runs(first) << ")\n"
                  << "  click to the gallery painted (last frame before the screen rests): "
                  << median(painted) << " ms (runs:" << runs(painted) << ")\n"
                  << "  click to the gallery painted as it rests (the first frame from which the "
                     "fade's tail moves no pixel by a visible step): "
                  << median(as_at_rest) << " ms (runs:" << runs(as_at_rest) << ")\n"
                  << "  in the page, click to the " << on_screen
                  << " pictures on screen loaded: " << median(loaded) << " ms (runs:"
                  << runs(loaded) << ")\n"
                  << "  the page's main thread held at most: " << median(longest)
                  << " ms (runs:" << runs(longest) << ")\n"
                  << "  web process PSS: clients view " << memory_before.pss
                  << " MiB; gallery open " << median(open_memory) << " MiB; 5 s after leaving "
                  << median(left_memory) << " MiB (runs:" << runs(left_memory)
                  << "); 30 s after the last leaving " << settled_memory.pss << " MiB\n"
                  << "  its anonymous part: clients view " << memory_before.anon
                  << " MiB; gallery open " << median(open_anon) << " MiB; 5 s after leaving "
                  << median(left_anon) << " MiB (runs:" << runs(left_anon)
                  << "); 30 s after the last leaving " << settled_memory.anon << " MiB\n";
        web.delete_session();
    } catch (const std::exception& e) {
        std::cerr << "profile_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
