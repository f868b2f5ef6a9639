// What reaches the screen, in the real window at 1366 x 768 with a shop of 10,000 clients (run by
// `make bench`): real clicks and key presses on the X display, timed to the first frame that the
// X server shows changed. Forms from the click that opens them; views from the click on the
// sidebar; the clients search from a key press to the list redrawn; the booking form's client
// search from a key press to the key shown and to the client list changed. Then each view left idle: the
// cores and memory of the web process (from /proc). Each view and form is also saved as a picture
// (PPM) to compare two builds by eye.
//
// frames_bench [program [pictures-folder]]: another build of the program can be measured on the
// same machine, alternately with this one, as the figures move with the machine's load.
// FRAMES_ONLY=forms,views,search,booking,idle (any of them) runs those parts alone.
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "screen_steps.h"
#include "screen_watch.h"
#include "window_bench.h"

using namespace e2e;

namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kClients = 10'000;
constexpr int kRounds = 5;  // each after one warm-up
constexpr auto kQuiet = std::chrono::milliseconds(500);
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr const char* kPin = "2468";
// Where the pointer rests between inputs: the top of the views' margin, beside the sidebar, over no
// control and no scroll bar.
constexpr Rect kAside{264, 4, 1, 1};
// A form (with its dimmed backdrop), a view or a redrawn list changes far more than this; a focus
// ring, a pressed button or the caret far less.
constexpr size_t kAnswerPixels = 5000;
// The list's answer to a search key can be a few digits in each card.
constexpr size_t kListPixels = 200;

// ---- the web process, from /proc

struct ProcStat {
    pid_t pid;
    pid_t parent;
    std::string name;
    double cpu_seconds;
};

std::vector<ProcStat> all_processes() {
    std::vector<ProcStat> found;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string text = read_text(entry.path() / "stat");
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        std::string skip;
        for (int field = 5; field < 14; ++field) rest >> skip;
        unsigned long user = 0, system = 0;
        rest >> user >> system;
        found.push_back({static_cast<pid_t>(std::stol(text.substr(0, open))),
                         static_cast<pid_t>(parent), text.substr(open + 1, close - open - 1),
                         static_cast<double>(user + system) / tick});
    }
    return found;
}

// The web processes started below the WebDriver server of this run (the kernel cuts names at 15
// characters).
std::vector<pid_t> web_processes(pid_t driver) {
    const std::vector<ProcStat> processes = all_processes();
    std::vector<pid_t> below{driver}, web;
    for (size_t i = 0; i < below.size(); ++i) {
        for (const ProcStat& p : processes) {
            if (p.parent != below[i]) continue;
            below.push_back(p.pid);
            if (p.name.starts_with("WebKitWebProces")) web.push_back(p.pid);
        }
    }
    return web;
}

double cpu_seconds(const std::vector<pid_t>& pids) {
    double total = 0;
    for (const ProcStat& p : all_processes()) {
        if (std::find(pids.begin(), pids.end(), p.pid) != pids.end()) total += p.cpu_seconds;
    }
    return total;
}

long rss_kib(const std::vector<pid_t>& pids) {
    long total = 0;
    for (pid_t pid : pids) {
        std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmRSS:")) total += std::stol(line.substr(6));
        }
    }
    return total;
}

// ---- the page

// Closes the open form by its cross, as a user does, and waits until it has gone.
void close_form(WebDriver& web) {
    web.execute(
        "[...document.querySelectorAll('[role=dialog] button[aria-label=Fechar]')].pop().click(); "
        "return null;");
    web.wait_until("return document.querySelectorAll('[role=dialog]').length === 0;");
}

// The page's own part of the next input: from the event, as the page receives it, to the document
// changed by it (the script's work, without painting).
constexpr const char* kArmPageWork = R"JS(
    const [event] = arguments;
    window.benchPageWork = null;
    let start = null;
    const observer = new MutationObserver(() => {
      if (start === null) return;
      window.benchPageWork = performance.now() - start;
      observer.disconnect();
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    document.addEventListener(event, () => { start = performance.now(); }, { capture: true, once: true });
    return null;
)JS";

// The booking form's client list reached (the focus moved onto it, as a click or Tab does) and
// left for the search field again: how long its options take to be set and shown, how long the
// next frame takes after it is left, and how many it lists.
constexpr const char* kReachClientList = R"JS(
    const done = arguments[arguments.length - 1];
    const list = document.getElementById("booking-client");
    const search = document.getElementById("booking-client-search");
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    (async () => {
      await frame();
      const start = performance.now();
      list.focus();
      const filled = performance.now() - start;
      await frame();
      const shown = performance.now() - start;
      const options = list.options.length;
      const leaving = performance.now();
      search.focus();
      await frame();
      return { filled_ms: filled, shown_ms: shown, left_ms: performance.now() - leaving, options };
    })().then(done, (e) => done(String(e)));
)JS";

struct Figures {
    std::vector<double> first, last, longest, page;
    void add(const ScreenChange& change, const Json& page_work) {
        first.push_back(change.first_ms);
        last.push_back(change.last_ms);
        longest.push_back(change.longest_frame_ms);
        if (page_work.is_number()) page.push_back(page_work.get<double>());
    }
};

class FramesBench {
  public:
    FramesBench(BenchWindow& window, ScreenWatch& screen, std::filesystem::path pictures)
        : web_(window.web),
          screen_(screen),
          pictures_(std::move(pictures)),
          driver_(window.driver.pid()) {}

    // Parts of the window that change by themselves or under the pointer: never taken as the
    // answer to an input.
    std::vector<Rect> restless(const Rect& target) {
        std::vector<Rect> ignore{target.grown(24)};
        const Json pill = web_.execute(
            "const e = document.querySelector('[data-testid=cash-pill]'); if (!e) return null;"
            "const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height];");
        if (!pill.is_null()) ignore.push_back(Rect{pill[0], pill[1], pill[2], pill[3]}.grown(8));
        return ignore;
    }

    // Points at the element, lets its hover effect end, clicks, and follows the frames.
    ScreenChange click(const std::string& xpath) {
        // The pointer rests aside (a title's tooltip would come and go with the click), and moves
        // onto the element just before it is pressed.
        screen_.move_pointer(kAside.x, kAside.y);
        const Frame before = at_rest(restless(Rect{}));
        const Rect target = rect_of(web_, xpath);
        const std::vector<Rect> ignore = restless(target);
        web_.execute(kArmPageWork, Json::array({"click"}));
        screen_.move_pointer(target.x + target.width / 2, target.y + target.height / 2);
        const Clock::time_point down = screen_.click();
        const ScreenChange change =
            screen_.follow(before, down, ignore, kAnswerPixels, kQuiet, kTimeout);
        if (change.frames == 0)
            throw std::runtime_error("nothing changed on screen after a click on " + xpath);
        return change;
    }

    void form(const std::string& name, const std::string& xpath,
              const std::function<void()>& set_up) {
        Figures figures;
        for (int round = 0; round <= kRounds; ++round) {
            set_up();
            const ScreenChange change = click(xpath);
            web_.wait_for("[role=dialog]");
            if (round > 0) figures.add(change, page_work());
            if (round == kRounds) picture("form-" + name);
            close_form(web_);
        }
        report("form " + name, figures);
    }

    void view_changes(const std::vector<std::string>& labels) {
        std::map<std::string, Figures> figures;
        for (int round = 0; round <= kRounds; ++round) {
            for (const std::string& label : labels) {
                const ScreenChange change = click(sidebar(label));
                wait_for_text(web_, "aside nav button[aria-current=page]", label);
                if (round > 0) figures[label].add(change, page_work());
            }
        }
        for (const std::string& label : labels) report("view " + label, figures[label]);
    }

    // Key presses in the clients search, each to the list redrawn.
    void search_keys() {
        const std::string field = "//input[@aria-label='Buscar cliente']";
        const Rect target = rect_of(web_, field);
        const std::vector<Rect> ignore = restless(target);
        screen_.move_pointer(target.x + target.width / 2, target.y + target.height / 2);
        at_rest(ignore);
        screen_.click();
        web_.wait_until(
            "return document.activeElement === document.querySelector('input[aria-label=\"Buscar "
            "cliente\"]');");
        Figures figures;
        for (int round = 0; round <= kRounds; ++round) {
            // "5" and "55" narrow the list, each erasure widens it again: every key changes the
            // list.
            for (unsigned long key : {XK_5, XK_5, XK_BackSpace, XK_BackSpace}) {
                const Frame before = at_rest(ignore);
                web_.execute(kArmPageWork, Json::array({"keydown"}));
                const Clock::time_point down = screen_.key(key);
                const ScreenChange change =
                    screen_.follow(before, down, ignore, kListPixels, kQuiet, kTimeout);
                if (change.frames == 0)
                    throw std::runtime_error("the list did not change after a key press");
                if (round > 0) figures.add(change, page_work());
            }
        }
        report("search key, " + std::to_string(kClients) + " clients", figures);
    }

    // Key presses in the booking form's client search, each to the first frame that shows it;
    // then the client list reached after each search, to its options shown.
    void booking_search_keys() {
        // The field itself is watched: what the key changes on screen is the character typed.
        const std::vector<Rect> ignore = restless(Rect{});
        at_rest(ignore);  // the form has finished coming in
        const Rect target = rect_of(web_, "//input[@id='booking-client-search']");
        screen_.move_pointer(target.x + target.width / 2, target.y + target.height / 2);
        at_rest(ignore);
        screen_.click();
        web_.wait_until(
            "return document.activeElement === document.getElementById('booking-client-search');");
        // "5" and "55" narrow the matches, each erasure widens them again.
        const std::vector<std::pair<unsigned long, std::string>> keys = {
            {XK_5, "5"}, {XK_5, "55"}, {XK_BackSpace, "5"}, {XK_BackSpace, ""}};
        std::vector<Figures> typed(keys.size());
        std::vector<std::vector<double>> filled(keys.size()), shown(keys.size()), left(keys.size());
        std::vector<size_t> listed(keys.size());
        for (int round = 0; round <= kRounds; ++round) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const Frame before = at_rest(ignore);
                web_.execute(kArmPageWork, Json::array({"keydown"}));
                const Clock::time_point down = screen_.key(keys[k].first);
                // A character of the field's small text is a few dozen pixels; the caret fewer.
                const ScreenChange change = screen_.follow(before, down, ignore, 24, kQuiet, kTimeout);
                if (change.frames == 0)
                    throw std::runtime_error("the search field did not change after a key press");
                const Json reached =
                    web_.execute_async(kReachClientList, Json::array(), std::chrono::seconds(60));
                if (!reached.is_object()) throw std::runtime_error("client list: " + reached.dump());
                if (round == 0) continue;
                typed[k].add(change, page_work());
                filled[k].push_back(reached["filled_ms"].get<double>());
                shown[k].push_back(reached["shown_ms"].get<double>());
                left[k].push_back(reached["left_ms"].get<double>());
                listed[k] = reached["options"].get<size_t>() - 1;
            }
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string search = "\"" + keys[k].second + "\"";
            report("booking search key to " + search, typed[k]);
            std::cout << "  " << pad("  then the list reached") << "filled " << median(filled[k])
                      << " ms, shown " << median(shown[k]) << " ms (worst " << max_of(shown[k])
                      << "), " << listed[k] << " clients; left for the search "
                      << median(left[k]) << " ms\n";
        }
    }

    // The view left alone: the web process's cores over a few seconds, its memory, a picture.
    void idle(const std::string& name) {
        screen_.move_pointer(kAside.x, kAside.y);
        at_rest(restless(Rect{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<pid_t> web = web_processes(driver_);
        const double cpu0 = cpu_seconds(web);
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double cores =
            (cpu_seconds(web) - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
        std::cout << "  idle " << pad(name) << cores << " cores of the web process, "
                  << rss_kib(web) / 1024 << " MiB resident\n";
        picture("view-" + name);
    }

    static std::string sidebar(const std::string& label) {
        return "//aside//nav//button[contains(normalize-space(.), '" + label + "')]";
    }

  private:
    // The page at rest, then the screen too: the last frame shown.
    Frame at_rest(const std::vector<Rect>& ignore) {
        web_.execute_async(kPageAtRest, Json::array(), std::chrono::seconds(60));
        return screen_.settle(ignore, kQuiet, kTimeout);
    }

    static std::string pad(std::string text) {
        text += ":";
        // Counted in characters, not UTF-8 bytes.
        const auto width =
            std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; });
        return text + std::string(width < 36 ? 36 - width : 1, ' ');
    }

    void picture(const std::string& name) {
        if (pictures_.empty()) return;
        screen_.move_pointer(kAside.x, kAside.y);
        at_rest(restless(Rect{})).save_ppm(pictures_ / (name + ".ppm"));
    }

    Json page_work() { return web_.execute("return window.benchPageWork;"); }

    void report(const std::string& name, const Figures& f) {
        std::cout << "  " << pad(name) << "first changed frame " << median(f.first) << " ms (worst "
                  << max_of(f.first) << "; the page's script "
                  << (f.page.empty() ? 0.0 : median(f.page)) << "), longest frame after it "
                  << median(f.longest) << " ms, settled " << median(f.last) << " ms\n";
    }

    WebDriver& web_;
    ScreenWatch& screen_;
    std::filesystem::path pictures_;
    pid_t driver_;
};

}  // namespace

int main(int argc, char** argv) {
    std::cout.setf(std::ios::unitbuf);  // figures as they come: a run takes minutes
    try {
        const std::filesystem::path program = argc > 1 ? argv[1] : test_binary();
        const std::filesystem::path pictures =
            argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::path();
        BenchWindow window(program);
        WebDriver& web = window.web;
        ScreenWatch screen(shared_display(), kWindowTitle);
        // The window opens maximized: WebDriver gives it its size back first.
        web.set_window_size(kWidth, kHeight);
        screen.resize(kWidth, kHeight);
        // Once, before logging in: the page goes back to the dashboard each time the window gains
        // the focus.
        screen.focus();
        web.wait_until("return innerWidth === arguments[0] && innerHeight === arguments[1];", 10s,
                       Json::array({kWidth, kHeight}));

        const Json owner =
            must(web, "create_user", {{"name", "Lumo Varest"}, {"pin", kPin}, {"role", "admin"}});
        run_sql(window.home, "BEGIN;\n" + many_clients_sql(kClients) + "COMMIT;\n");
        web.execute("window.benchOldPage = true; location.reload(); return null;");
        web.wait_until(
            "return !window.benchOldPage && document.querySelectorAll('.grid > button').length === "
            "2;",
            15s);

        FramesBench bench(window, screen, pictures);
        const auto nothing = [] {};
        std::cout << "1366 x 768, " << kClients << " clients; medians of " << kRounds
                  << " after a warm-up\n";
        const auto at = [&](const std::string& label) {
            return [&web, label] { open_view(web, label); };
        };
        // From the dashboard, round the sidebar and back.
        const std::vector<std::string> views = {
            "Agenda",           "Fluxo de Caixa",     "Clientes & Galeria",
            "Gerenciar Equipe", "Gerenciar Serviços", "Configurações & Backup",
            "Painel Geral"};
        const char* only = std::getenv("FRAMES_ONLY");
        const auto section = [only](const std::string& name) {
            return only == nullptr ||
                   ("," + std::string(only) + ",").find("," + name + ",") != std::string::npos;
        };
        if (section("forms")) {
            bench.idle("login");
            bench.form("new-profile (login)",
                       "//div[contains(@class, 'grid')]/button[contains(., 'Novo Perfil')]",
                       nothing);
        }
        log_in(web, "Lumo Varest", kPin);
        if (section("forms")) {
            bench.idle("dashboard, register closed");
            bench.form("open-register (dashboard)", button("Abrir Caixa"), at("Painel Geral"));
            bench.form("new-client", button("Novo Cliente"), at("Clientes & Galeria"));
            bench.form("new-professional", button("Novo Profissional"), at("Gerenciar Equipe"));
            bench.form("new-service", button("Novo Serviço"), at("Gerenciar Serviços"));
            bench.form("new-appointment", button("Novo Agendamento"), at("Agenda"));
            bench.form("profile-settings", "//button[@title='Configurações do Perfil']",
                       at("Painel Geral"));
        }
        if (section("views")) {
            open_view(web, "Painel Geral");
            bench.view_changes(views);
        }
        if (section("search")) {
            open_view(web, "Clientes & Galeria");
            bench.search_keys();
        }
        if (section("booking")) {
            open_view(web, "Agenda");
            click_button(web, "Novo Agendamento");
            web.wait_for("#booking-client-search");
            bench.booking_search_keys();
            close_form(web);
        }
        if (section("idle")) {
            for (const std::string& view : views) {
                if (view == "Painel Geral") continue;
                open_view(web, view);
                bench.idle(view);
            }
            open_view(web, "Clientes & Galeria");
            web.execute(
                "document.querySelector('[data-testid=client-card]').click(); return null;");
            web.wait_for("[data-view=client-profile]");
            bench.idle("client profile");

            must(web, "open_cash_register", {{"openedBy", owner["id"]}, {"initialAmount", 100}});
            open_view(web, "Agenda");
            open_view(web, "Painel Geral");
            wait_for_text(web, "[data-testid=cash-pill]", "Aberto");
            bench.idle("dashboard, register open");
            bench.form("entry (dashboard, register open)", button("Entrada"), at("Painel Geral"));
        }
        web.delete_session();
    } catch (const std::exception& e) {
        std::cerr << "frames_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
