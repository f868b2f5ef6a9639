// Set-up and figures shared by the benchmarks that drive the real window: the program started
// through WebDriver on a fresh data folder, the usual shop records, and medians.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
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

    // `program`: another build of the program, to compare two builds on the same machine.
    explicit BenchWindow(const std::filesystem::path& program = test_binary()) {
        web.wait_ready();
        web.new_session(program);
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

// SQL that adds `count` clients named "Cliente 00001" and on, with phones, birthdays and, for every
// fourth, a note: a busy shop's list, written straight into the database file.
inline std::string many_clients_sql(int count) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) +
           ") INSERT INTO clients (id, name, phone, birthday, notes, created_at, updated_at) "
           "SELECT 'c' || i, 'Cliente ' || printf('%05d', i), '(11) 9' || printf('%04d', i) "
           "|| '-0000', '1990-' || (i % 12 + 1) || '-' || (i % 28 + 1), CASE WHEN i % 4 = 0 "
           "THEN 'Prefere tesoura no topo.' END, '2026-03-01T10:00:00-03:00', "
           "'2026-03-01T10:00:00-03:00' FROM n;\n";
}

// Runs SQL on the program's database file with the sqlite3 tool.
inline void run_sql(const TestHome& home, const std::string& sql) {
    const auto script = home.root() / "seed.sql";
    std::ofstream(script) << sql;
    Process sqlite(ProcessOptions{
        .argv = {"/bin/sh", "-c", "/usr/bin/sqlite3 \"$0\" < \"$1\"",
                 (home.app_data() / "quirovana.db").string(), script.string()},
        .env = {},
        .stdout_file = {},
        .stderr_file = home.root() / "sqlite.err",
    });
    if (sqlite.wait_for(std::chrono::seconds(120)) != 0) {
        throw std::runtime_error("sqlite3: " + read_text(home.root() / "sqlite.err"));
    }
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double max_of(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

}  // namespace e2e
