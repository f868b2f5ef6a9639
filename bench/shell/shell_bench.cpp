// The shell's figures, measured on the real program under Xvfb:
//  - start-up: from starting the program to the first command reply in its page (median);
//  - idle memory: PSS of all the program's processes (the program and its web processes);
//  - round trip of a small command page -> host -> page (median);
//  - a photo-sized call: 12 million byte values (about 40 MB of JSON) through the bridge;
//  - the shipped program beside a bare window that paints the same way (GTK and WebKit, no
//    compositor, an empty page that asks one question), started in turn: exec to the first
//    command answered, and the idle PSS of all processes, each pair's ratio.
//
// shell_bench [program]: another shipped build started in the same turns, to compare two builds.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "proc_stats.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the program through WebDriver with a fresh data folder and waits for the page's first
// command reply; returns seconds from the session request (which starts the program).
struct Started {
    double seconds;
    std::unique_ptr<Process> driver;
    std::unique_ptr<WebDriver> web;
};

std::unique_ptr<Started> start_program(const TestHome& home) {
    auto run = std::make_unique<Started>();
    const int port = free_port();
    run->driver = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1"},
        .env = home.env(),
        .stdout_file = {},
        .stderr_file = {},
    });
    run->web = std::make_unique<WebDriver>(port);
    run->web->wait_ready();
    // The driver starts the program as soon as the session is asked for.
    const double exec_ms = std::chrono::duration<double, std::milli>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    run->web->new_session(test_binary());
    // The page's first command is sent once its document has loaded; its reply arrives one
    // round trip later. Measure that round trip in the same page and add it.
    const Json page = run->web->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const report = () => {
            const nav = performance.getEntriesByType("navigation")[0];
            const t0 = performance.now();
            window.__QUIROVANA_IPC__.invoke("get_users").then(() => done({
                origin: performance.timeOrigin, loaded: nav.domContentLoadedEventEnd,
                trip: performance.now() - t0 }));
        };
        if (document.readyState === "complete") report(); else addEventListener("load", report);
    )JS");
    const double reply_ms =
        page["origin"].get<double>() + page["loaded"].get<double>() + page["trip"].get<double>();
    run->seconds = (reply_ms - exec_ms) / 1000.0;
    return run;
}

// Starts `argv` and times its first answer: the program's first command opens and closes the
// database file, the bare window opens and closes the file it is given, so the last close seen on
// `watched` while the program settles is that answer. Seconds from exec; the idle PSS of all its
// processes then, when asked for.
double startup(const TestHome& home, const std::vector<std::string>& argv,
               const std::filesystem::path& watched, double* idle_pss_mib) {
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watcher, watched.c_str(), IN_CLOSE);
    const auto exec = Clock::now();
    Process process(ProcessOptions{.argv = argv,
                                   .env = home.env(),
                                   .stdout_file = home.root() / "program.out",
                                   .stderr_file = home.root() / "program.err"});
    auto last_close = exec;
    while (Clock::now() - exec < std::chrono::milliseconds(3000)) {
        pollfd fd{watcher, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            char buffer[4096];
            while (read(watcher, buffer, sizeof buffer) > 0) last_close = Clock::now();
        }
    }
    close(watcher);
    if (idle_pss_mib != nullptr) *idle_pss_mib = pss_mib(process_tree(process.pid()));
    process.kill_all();
    process.wait_for(std::chrono::seconds(10));
    return std::chrono::duration<double>(last_close - exec).count();
}

// The shipped program on a data folder whose database exists.
double shipped_startup(const TestHome& home, const std::filesystem::path& program,
                       double* idle_pss_mib) {
    return startup(home, {program.string()}, home.app_data() / "quirovana.db", idle_pss_mib);
}

// The bare window (see bare_window.cpp), answering its page's one question.
double bare_startup(const TestHome& home, double* idle_pss_mib) {
    const auto touched = home.root() / "bare-window-answer";
    std::ofstream(touched).flush();
    return startup(home, {QUIROVANA_BARE_WINDOW, touched.string()}, touched, idle_pss_mib);
}

std::string runs_text(const std::vector<double>& values) {
    std::ostringstream text;
    for (double v : values) text << " " << v;
    return text.str();
}

// The shipped program (and `other`, another build, when given) and the bare window, started in
// turn `rounds` times, each after a warm-up round.
void beside_bare_window(const TestHome& home, const std::optional<std::filesystem::path>& other) {
    struct Contender {
        std::string label;
        std::function<double(double*)> start;
        std::vector<double> seconds, pss;
    };
    std::vector<Contender> contenders;
    contenders.push_back({"shipped program", [&](double* pss) {
                              return shipped_startup(home, shipped_binary(), pss);
                          }, {}, {}});
    if (other) {
        contenders.push_back({"other build (" + other->string() + ")", [&](double* pss) {
                                  return shipped_startup(home, *other, pss);
                              }, {}, {}});
    }
    contenders.push_back({"bare window", [&](double* pss) { return bare_startup(home, pss); },
                          {}, {}});
    constexpr int kRounds = 9;
    for (int round = 0; round <= kRounds; ++round) {
        for (Contender& c : contenders) {
            double pss = 0;
            const double seconds = c.start(&pss);
            if (round == 0) continue;  // warm-up: the system's caches
            c.seconds.push_back(seconds);
            c.pss.push_back(pss);
        }
    }
    const Contender& bare = contenders.back();
    std::cout << "beside a bare window painting the same way, started in turn, median of "
              << kRounds << " rounds:\n";
    for (const Contender& c : contenders) {
        std::vector<double> time_ratio, memory_ratio;
        for (size_t i = 0; i < c.seconds.size(); ++i) {
            time_ratio.push_back(c.seconds[i] / bare.seconds[i]);
            memory_ratio.push_back(c.pss[i] / bare.pss[i]);
        }
        std::cout << "  " << c.label << ": exec to the first answer " << median(c.seconds)
                  << " s (runs:" << runs_text(c.seconds) << "), idle PSS " << median(c.pss)
                  << " MiB";
        if (&c != &bare) {
            std::cout << "; to the bare window's, paired: time " << median(time_ratio) << "x ("
                      << *std::min_element(time_ratio.begin(), time_ratio.end()) << "-"
                      << *std::max_element(time_ratio.begin(), time_ratio.end()) << "), memory "
                      << median(memory_ratio) << "x ("
                      << *std::min_element(memory_ratio.begin(), memory_ratio.end()) << "-"
                      << *std::max_element(memory_ratio.begin(), memory_ratio.end()) << ")";
        }
        std::cout << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::cout.setf(std::ios::unitbuf);
    try {
        const std::optional<std::filesystem::path> other =
            argc > 1 ? std::optional<std::filesystem::path>(argv[1]) : std::nullopt;
        std::cout << "Display " << shared_display() << "\n";
        std::vector<double> startups;
        double memory = 0;
        std::vector<double> round_trips;
        Json big;
        // One data folder for every run: the first creates the database, the others start as
        // the program usually does, with the database in place.
        TestHome home;
        double first_run = 0;
        for (int i = 0; i < 8; ++i) {
            auto run = start_program(home);
            if (i == 0) {
                first_run = run->seconds;
                continue;
            }
            startups.push_back(run->seconds);
            if (i == 1) {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                // The program is the driver's child.
                std::set<int> tree = process_tree(run->driver->pid());
                tree.erase(run->driver->pid());
                memory = pss_mib(tree);
                const Json trips =
                    run->web->execute_async(R"JS(
                    const done = arguments[arguments.length - 1];
                    const ipc = window.__QUIROVANA_IPC__;
                    const batches = [];
                    (async () => {
                      for (let b = 0; b < 20; ++b) {
                        const t0 = performance.now();
                        for (let i = 0; i < 100; ++i) await ipc.invoke("get_users");
                        batches.push((performance.now() - t0) / 100);
                      }
                      const t0 = performance.now();
                      for (let i = 0; i < 500; ++i) await ipc.invoke("no_such_command").catch(() => {});
                      done({ batches, transport: (performance.now() - t0) / 500 });
                    })().catch((e) => done({ error: String(e) }));
                )JS",
                                            Json::array(), std::chrono::seconds(120));
                for (const auto& v : trips["batches"]) round_trips.push_back(v.get<double>());
                std::cout << "transport only (a refused call, mean of 500): " << trips["transport"]
                          << " ms\n";
                big = run->web->execute_async(R"JS(
                    const done = arguments[arguments.length - 1];
                    const bytes = new Array(12000000).fill(200);
                    const t0 = performance.now();
                    const text = JSON.stringify({ imageBytes: bytes });
                    const t1 = performance.now();
                    window.__QUIROVANA_IPC__.invoke("get_users", { imageBytes: bytes }).then(() => {
                      done({ stringify_ms: t1 - t0, total_ms: performance.now() - t0,
                             mb: text.length / 1e6 });
                    }, (e) => done({ error: String(e) }));
                )JS",
                                              Json::array(), std::chrono::seconds(120));
            }
        }
        std::cout << "test build through WebDriver, session request to first reply, median of "
                  << startups.size() << " runs: " << median(startups) << " s (runs:";
        for (double s : startups) std::cout << " " << s;
        std::cout << ")\n";
        std::cout << "first run (creates and migrates the database): " << first_run << " s\n";
        std::vector<double> shipped;
        double shipped_memory = 0;
        for (int i = 0; i < 7; ++i) {
            shipped.push_back(
                shipped_startup(home, shipped_binary(), i == 0 ? &shipped_memory : nullptr));
        }
        std::cout << "shipped program, exec to first reply, median of " << shipped.size()
                  << " runs: " << median(shipped) << " s (runs:";
        for (double v : shipped) std::cout << " " << v;
        std::cout << ")\n";
        std::cout << "shipped program, idle PSS of all processes: " << shipped_memory << " MiB\n";
        std::cout << "idle memory, PSS of all processes: " << memory << " MiB\n";
        std::cout << "round trip of get_users, median of 20 batches of 100: " << median(round_trips)
                  << " ms\n";
        std::cout << "photo-sized call: " << big.dump() << "\n";
        beside_bare_window(home, other);
    } catch (const std::exception& e) {
        std::cerr << "shell_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
