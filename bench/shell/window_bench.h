// Set-up and figures shared by the benchmarks that drive the real window: the program started
// through WebDriver on a fresh data folder, the usual shop records, and medians.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {

// The program under WebDriver on its own temporary data folder, its page loaded and its bridge
// answering.
struct BenchWindow {
    TestHome home;
    int port = free_port();
    Process driver{ProcessOptions{
        .argv = {"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1"},
        .env = home.env(),
        .stdout_file = {},
        .stderr_file = home.root() / "program.err",
    }};
    WebDriver web{port};

    BenchWindow() {
        web.wait_ready();
        web.new_session(test_binary());
        web.wait_until(
            "return document.readyState === 'complete' && "
            "typeof window.__QUIROVANA_IPC__ === 'object';",
            std::chrono::seconds(15));
    }
};

// The records a photo needs: the owner, one client, an open register and one visit.
struct SeededVisit {
    Json user;
    Json client;
    Json visit;
};

inline SeededVisit seed_visit(WebDriver& web, const std::string& client_name, int cash_float,
                              const std::string& services_detailed) {
    SeededVisit seeded;
    seeded.user =
        must(web, "create_user", {{"name", "Lumo Varest"}, {"pin", "2468"}, {"role", "admin"}});
    seeded.client = must(web, "create_client", {{"name", client_name}, {"phone", "11999990000"}});
    must(web, "open_cash_register", {{"openedBy", seeded.user["id"]}, {"initialAmount", cash_float}});
    seeded.visit = must(web, "create_visit", {{"clientId", seeded.client["id"]},
                                              {"userId", seeded.user["id"]},
                                              {"services", {"Corte"}},
                                              {"totalAmount", 50},
                                              {"paymentMethod", "pix"},
                                              {"notes", nullptr},
                                              {"tipAmount", 0},
                                              {"commissionAmount", 20},
                                              {"servicesDetailed", services_detailed}});
    return seeded;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double max_of(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

}  // namespace e2e
