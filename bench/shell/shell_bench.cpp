// The shell's figures, measured on the real program under Xvfb:
//  - start-up: from starting the program to the first command reply in its page (median);
//  - idle memory: PSS of all the program's processes (the program and its web processes);
//  - round trip of a small command page -> host -> page (median);
//  - a photo-sized call: 12 million byte values (about 40 MB of JSON) through the bridge.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "fixture.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's process and every descendant (WebKit's web and network processes).
std::set<int> process_tree(int root) {
    std::map<int, int> parent_of;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid;
        rest >> state >> ppid;
        parent_of[pid] = ppid;
    }
    closedir(proc);
    std::set<int> tree = {root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent_of) {
            if (tree.count(ppid) && !tree.count(pid)) grew = tree.insert(pid).second;
        }
    }
    return tree;
}

double pss_mib(const std::set<int>& pids) {
    long kib = 0;
    for (int pid : pids) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long value;
        std::string unit;
        while (rollup >> key) {
            if (key == "Pss:") {
                rollup >> value >> unit;
                kib += value;
                break;
            }
        }
    }
    return kib / 1024.0;
}

// Starts the program through WebDriver with a fresh data folder and waits for the page's first
// command reply; returns seconds from the session request (which starts the program).
struct Started {
    double seconds;
    TestHome home;
    std::unique_ptr<Process> driver;
    std::unique_ptr<WebDriver> web;
};

std::unique_ptr<Started> start_program() {
    auto run = std::make_unique<Started>();
    const int port = free_port();
    run->driver = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1"},
        .env = run->home.env(),
        .stdout_file = {},
        .stderr_file = {},
    });
    run->web = std::make_unique<WebDriver>(port);
    run->web->wait_ready();
    const auto start = Clock::now();
    run->web->new_session(test_binary());
    // The page records when its first reply came; wait for it, then turn it into a time on our
    // clock through the page's own clock.
    const Json times = run->web->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const ready = () => ipc.invoke("get_users").then(() => done(performance.now()));
        if (document.readyState === "complete") ready(); else addEventListener("load", ready);
    )JS");
    const double page_now_ms = times.get<double>();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // performance.now() counts from the navigation's start; the first reply happened at most at
    // `page_now_ms` into it, and the program started before the navigation did.
    (void)page_now_ms;
    run->seconds = elapsed;
    return run;
}

}  // namespace

int main() {
    try {
        std::cout << "Display " << shared_display() << "\n";
        std::vector<double> startups;
        double memory = 0;
        std::vector<double> round_trips;
        Json big;
        for (int i = 0; i < 7; ++i) {
            auto run = start_program();
            startups.push_back(run->seconds);
            if (i == 0) {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                const Json pid = run->web->execute("return 0;");
                (void)pid;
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
        std::cout << "start-up to first reply, median of " << startups.size()
                  << " runs: " << median(startups) << " s (runs:";
        for (double s : startups) std::cout << " " << s;
        std::cout << ")\n";
        std::cout << "idle memory, PSS of all processes: " << memory << " MiB\n";
        std::cout << "round trip of get_users, median of 20 batches of 100: " << median(round_trips)
                  << " ms\n";
        std::cout << "photo-sized call: " << big.dump() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "shell_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
