// A whole shop day in the real window without a restart (`make soak`; a short run in `make bench`):
// the test build at 1366 x 768 through WebDriver, an administrator and 4 professionals, 10
// services and 500 clients, and in a loop, through the page's own buttons: every sidebar view in
// turn, client profiles, appointments booked and finished, entries, withdrawals and their debits
// settled, and now and then a 1-4 MB JPEG attached to a visit (every 2 minutes), a backup exported
// (every 4), the cash report printed (every 5) and the register closed and opened again (every 10),
// each of them first within the warm-up.
//
// Every sample (a minute by default) prints the PSS, open files and threads of the program (UI),
// web and network processes, and four fixed probes timed inside the page (median of 3 each): the
// bridge's round trip, the clients view, a client profile and the agenda, each from the click to
// the next paint. At the end: the slope per hour of each figure after the warm-up, the probes at
// the start and the end of that stretch, and whether a process ended.
//
//   soak_bench [--minutes=30] [--warmup=5] [--sample=60] [--only=ACTION] [--style=CSS]
//              [--program=PATH] [--script=FILE]
//
// --only runs one action alone in a loop (views, profile, booking, cash, photo, backup, print,
// register, idle; page-views: the views clicked by the page's own script; script: see below), to
// tell which one makes a process grow. --style adds a style sheet to every page after its login,
// to tell what a piece of the page's look costs (for instance
// "* { backdrop-filter: none !important }"). --program runs another build of the program (a copy
// of the test build before a change), to compare two builds side by side. --script gives the
// action `script`: an asynchronous WebDriver script run again and again (its last argument is the
// callback, called with null, or with a text that fails the action), to try what a piece of page
// costs with no WebDriver step in between (bench/shell/scripts/ holds examples).
//
// After the summary, the same day on a fresh page: the page loaded again in the same web process.
// What that gives back was held by the day's page, not by the day's data.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "dialog_answers.h"
#include "printout.h"
#include "proc_stats.h"
#include "window_bench.h"
#include "x11.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kClients = 500;
constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
// The probe's client gets no visit and no photo, so its profile stays the same all day.
constexpr int kProbeClient = kClients;

struct Options {
    double minutes = 30;
    double warmup = 5;
    double sample_seconds = 60;
    std::string only;
    std::string style;
    std::filesystem::path program = test_binary();
    std::filesystem::path script;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (key == "--minutes") {
            options.minutes = std::stod(value);
        } else if (key == "--warmup") {
            options.warmup = std::stod(value);
        } else if (key == "--sample") {
            options.sample_seconds = std::stod(value);
        } else if (key == "--only") {
            options.only = value;
        } else if (key == "--style") {
            options.style = value;
        } else if (key == "--script") {
            options.script = value;
        } else if (key == "--program") {
            options.program = value;
        } else {
            throw std::runtime_error("unknown option " + arg +
                                     " (--minutes=N --warmup=N --sample=SECONDS --only=ACTION "
                                     "--style=CSS --program=PATH --script=FILE)");
        }
    }
    if (options.warmup >= options.minutes) options.warmup = options.minutes / 2;
    return options;
}

std::string client_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Cliente %03d", number);
    return name;
}

// A noisy JPEG of about the given size (cached between runs).
std::filesystem::path make_jpeg(const std::string& name, const std::string& size,
                                const std::string& attenuate, const std::string& quality) {
    const std::filesystem::path path = std::filesystem::path(QUIROVANA_BENCH_PHOTOS_DIR) / name;
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(path.parent_path());
    const auto partial = std::filesystem::path(path).concat(".part.jpg");
    Process convert(ProcessOptions{
        .argv = {"/usr/bin/convert", "-seed", "3", "-size", size, "gradient:navy-orange",
                 "-attenuate", attenuate, "+noise", "Gaussian", "-quality", quality,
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

// Clicks the element found by `xpath` inside the page, and times it to the first paint after the
// named test `ready` holds (the page's policy allows no script made from text). -1 when there is
// no such element.
constexpr const char* kTimedClick = R"JS(
    const [xpath, ready, text] = arguments;
    const done = arguments[arguments.length - 1];
    const tests = {
        agenda: () => document.querySelectorAll('[data-view=agenda] [data-column]').length >= 5,
        clients: () => document.querySelectorAll('[data-view=clients] [data-testid=client-card]').length > 0,
        profile: () => document.querySelector('[data-view=client-profile] h2')?.textContent === text,
    };
    const target = document.evaluate(xpath, document, null,
        XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    if (!target) { done(-1); return; }
    const isReady = tests[ready];
    const started = performance.now();
    target.click();
    const poll = () => {
        if (isReady()) requestAnimationFrame(() => setTimeout(() => done(performance.now() - started)));
        else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
)JS";

constexpr const char* kBridgeRoundTrip = R"JS(
    const done = arguments[arguments.length - 1];
    (async () => {
        const times = [];
        for (let i = 0; i < 21; ++i) {
            const started = performance.now();
            await window.__QUIROVANA_IPC__.invoke("get_users");
            times.push(performance.now() - started);
        }
        times.sort((a, b) => a - b);
        done(times[10]);
    })().catch(() => done(-1));
)JS";

struct Figures {
    std::optional<ProcessFigures> ui, web, net;
    int web_pid = 0;
    int net_pid = 0;
};

struct Sample {
    double minute = 0;
    Figures figures;
    std::map<std::string, double> probes;
    std::map<std::string, int> actions;  // done so far
};

const std::vector<std::string> kProbeNames = {"bridge", "clients", "profile", "agenda"};

class ShopDay {
  public:
    explicit ShopDay(const Options& options) : options_(options) {}

    int run() {
        set_up();
        const auto started = Clock::now();
        const auto minutes_since = [&] {
            return std::chrono::duration<double, std::ratio<60>>(Clock::now() - started).count();
        };
        print_header();
        take_sample(0);
        double next_sample = options_.sample_seconds / 60;
        // Each of them runs once within the (default) warm-up: the first use of a feature maps its
        // code and the toolkit's dialogs for good, which is start-up, not a day's growth.
        std::map<std::string, double> next_at = {
            {"photo", 1}, {"backup", 2}, {"print", 3}, {"register", 4}};
        const std::map<std::string, double> every = {
            {"photo", 2}, {"backup", 4}, {"print", 5}, {"register", 10}};
        const std::vector<std::string> cycle = {"views", "profile", "booking", "cash", "profile"};
        size_t step = 0;
        while (minutes_since() < options_.minutes) {
            std::string action = options_.only;
            if (action.empty()) {
                action = cycle[step++ % cycle.size()];
                for (auto& [name, at] : next_at) {
                    if (minutes_since() >= at) {
                        action = name;
                        at += every.at(name);
                        break;
                    }
                }
            }
            perform(action);
            if (minutes_since() >= next_sample) {
                take_sample(minutes_since());
                while (next_sample <= minutes_since()) next_sample += options_.sample_seconds / 60;
            }
        }
        take_sample(minutes_since());
        const int status = summarize();
        report_fresh_page();
        return status;
    }

  private:
    WebDriver& web() { return attached_.web ? *attached_.web : window_->web; }

    // ---- set-up ------------------------------------------------------------------------------

    void set_up() {
        photos_ = {make_jpeg("soak-1mb.jpg", "2000x1500", "0.9", "88"),
                   make_jpeg("soak-2mb.jpg", "3000x2250", "0.9", "88"),
                   make_jpeg("soak-4mb.jpg", "4000x3000", "0.8", "86")};
        window_ = std::make_unique<BenchWindow>(options_.program);
        program_ = program_under(window_->driver);
        web().set_window_size(kWidth, kHeight);
        const Json viewport = web().execute("return [innerWidth, innerHeight];");
        std::cout << "Display " << shared_display() << ", window " << kWidth << " x " << kHeight
                  << " (page " << viewport[0] << " x " << viewport[1] << ")\n";

        const Json owner =
            must(web(), "create_user",
                 {{"name", kOwner}, {"pin", kOwnerPin}, {"role", "admin"}, {"avatarUrl", nullptr}});
        owner_id_ = owner["id"];
        for (const char* name : {"Brisel Quental", "Rui Lima", "Vusco Dantas", "Oto Barros"}) {
            must(web(), "create_user",
                 {{"name", name}, {"pin", "1357"}, {"role", "barber"}, {"avatarUrl", nullptr}});
        }
        const std::vector<std::pair<std::string, int>> services = {{"Pezinho", 15},
                                                                   {"Hidratação", 30},
                                                                   {"Luzes", 60},
                                                                   {"Relaxamento", 45},
                                                                   {"Corte Infantil", 30}};
        for (const auto& [name, minutes] : services) {
            must(web(), "create_service",
                 {{"name", name}, {"price", 40}, {"commissionRate", 40}, {"duration", minutes}});
        }
        // 500 clients in one script: a bridge call each, without a WebDriver round trip each.
        const Json ids = web().execute_async(R"JS(
            const [count] = arguments;
            const done = arguments[arguments.length - 1];
            (async () => {
                const ids = [];
                for (let i = 1; i <= count; ++i) {
                    const name = "Cliente " + String(i).padStart(3, "0");
                    const client = await window.__QUIROVANA_IPC__.invoke("create_client", {
                        name, phone: "(11) 9" + String(1000 + i) + "-0000",
                        birthday: i % 3 ? null : "1990-0" + (1 + i % 9) + "-1" + (i % 9),
                        notes: i % 4 ? null : "Prefere tesoura no topo." });
                    ids.push(client.id);
                }
                done(ids);
            })().catch((e) => done(String(e)));
        )JS",
                                             Json::array({kClients}), std::chrono::seconds(120));
        if (!ids.is_array()) throw std::runtime_error("clients: " + ids.dump());
        client_ids_ = ids.get<std::vector<std::string>>();
        log_in_on_fresh_page();
        open_register();
        remember_sidebar();
    }

    // The page read the profiles at its start: load it again to see them, then log in.
    void log_in_on_fresh_page() {
        web().execute(
            "window.beforeReload = true; setTimeout(() => location.reload()); return null;");
        wait_across_reload(web(),
                           "return !window.beforeReload && document.readyState === 'complete' && "
                           "document.querySelectorAll('.grid > button').length === 6;");
        log_in(web(), kOwner, kOwnerPin);
        dismiss_toasts(web());
        add_style();
    }

    void add_style() {
        if (options_.style.empty()) return;
        web().execute(
            "const sheet = document.createElement('style'); sheet.textContent = arguments[0];"
            "document.head.append(sheet); return null;",
            Json::array({options_.style}));
    }

    // ---- actions -----------------------------------------------------------------------------

    void perform(const std::string& action) {
        static const std::map<std::string, void (ShopDay::*)()> actions = {
            {"views", &ShopDay::every_view},        {"profile", &ShopDay::open_profile},
            {"booking", &ShopDay::book_and_finish}, {"cash", &ShopDay::cash_movements},
            {"photo", &ShopDay::attach_photo},      {"backup", &ShopDay::export_backup},
            {"print", &ShopDay::print_report},      {"register", &ShopDay::close_and_reopen},
            {"idle", &ShopDay::stay_idle},          {"page-views", &ShopDay::views_in_page},
            {"script", &ShopDay::run_script},
        };
        const auto found = actions.find(action);
        if (found == actions.end()) throw std::runtime_error("no action named " + action);
        try {
            (this->*found->second)();
            ++done_[action];
            dismiss_toasts(web());
        } catch (const std::exception& e) {
            ++failures_;
            const auto shot = artifacts_dir() /
                              ("soak-failure-" + std::to_string(failures_) + "-" + action + ".png");
            std::cout << "  ! " << action << " failed: " << e.what() << " (screenshot "
                      << shot.string() << ")\n"
                      << std::flush;
            // From the X server: WebDriver's own screenshot needs the session that may be stuck.
            save_window_picture(shared_display(), kWindowTitle, shot);
            recover_from(e);
        }
    }

    void every_view() {
        static const std::vector<std::pair<std::string, std::string>> views = {
            {"Painel Geral", "dashboard"},
            {"Agenda", "agenda"},
            {"Fluxo de Caixa", "cash"},
            {"Clientes & Galeria", "clients"},
            {"Gerenciar Equipe", "team"},
            {"Gerenciar Serviços", "services"},
            {"Configurações & Backup", "settings"}};
        for (const auto& [label, key] : views) open_view(web(), label, key);
    }

    // Clients 1 to 499 in a scattered order; the last one is the probe's.
    int next_client(int& counter, int stride) { return 1 + (counter++ * stride) % (kClients - 1); }

    void show_profile(int number) {
        open_view(web(), "Clientes & Galeria", "clients");
        retype(web(), "input[aria-label='Buscar cliente']", client_name(number));
        web().wait_until(
            "const cards = document.querySelectorAll('[data-testid=client-card]');"
            "return cards.length === 1 && cards[0].textContent.includes(arguments[0]);",
            10s, Json::array({client_name(number)}));
        web().click(web().find("[data-testid=client-card]"));
        wait_for_text(web(), "[data-view=client-profile] h2", client_name(number), 30s);
    }

    // "← Voltar" leads to the dashboard.
    void leave_profile() {
        web().click(web().find_xpath(button("← Voltar")));
        web().wait_for("[data-view=dashboard]");
    }

    void open_profile() {
        show_profile(next_client(profile_counter_, 37));
        web().click(web().find_xpath(button("Histórico de Visitas")));
        leave_profile();
    }

    // Professional n % 5 at the n / 5-th quarter hour of the day (a day holds 44), so no booking
    // meets another; past a day's last quarter hour the next day takes them.
    void book_and_finish() {
        const int n = bookings_++;
        const int slot = (n / 5) % 44;
        const int day = n / (5 * 44);
        char start[16];
        std::snprintf(start, sizeof start, "%02d:%02d", 8 + slot / 4, slot % 4 * 15);
        open_view(web(), "Agenda", "agenda");
        web().wait_for("[data-view=agenda] [data-column]");
        for (int i = 0; i < day; ++i) web().click(web().find("button[title='Próximo dia']"));
        const Json professionals = web().execute(
            "return [...document.querySelectorAll('[data-professional]')]"
            ".map((e) => e.dataset.professional);");
        web().click(web().find_xpath(button("Novo Agendamento")));
        wait_for_text(web(), "[role=dialog] h2", "Novo Agendamento");
        choose(web(), "#booking-client", client_ids_[next_client(booking_counter_, 53) - 1]);
        choose(web(), "#booking-professional", professionals[n % professionals.size()]);
        // The five services the database comes with, s1 to s5.
        char service[8];
        std::snprintf(service, sizeof service, "s%d", 1 + n % 5);
        choose(web(), "#booking-service", service);
        choose(web(), "#booking-slot", start);
        retype(web(), "#booking-duration", "15");
        web().click(web().find_xpath(button("Confirmar Agendamento")));
        wait_for_toast(web(), "Agendamento criado com sucesso!");
        web().wait_for("[data-appointment][data-status=pending]");
        finish_pending();
    }

    // Finishes every pending appointment of the day shown: the one just booked, and one that a
    // failed action left behind.
    void finish_pending() {
        const std::string pending = "[data-appointment][data-status=pending]";
        for (;;) {
            const int count = web().execute("return document.querySelectorAll(arguments[0]).length;",
                                            Json::array({pending}));
            if (count == 0) return;
            web().click(web().find(pending));
            wait_for_text(web(), "[role=dialog] h2", "Finalizar Agendamento");
            web().click(web().find_xpath(button("Concluir Atendimento")));
            wait_for_toast(web(), "Atendimento concluído e registrado com sucesso!");
            web().wait_until("return document.querySelectorAll(arguments[0]).length < arguments[1];",
                             10s, Json::array({pending, count}));
        }
    }

    void movement(const std::string& kind, const std::string& amount,
                  const std::string& description, const std::string& toast) {
        web().click(web().find_xpath("//button[normalize-space(.)='" + kind + "']"));
        web().wait_for("#cash-movement-amount");
        web().send_keys(web().find("#cash-movement-amount"), amount);
        web().send_keys(web().find("#cash-movement-description"), description);
        web().click(web().find_xpath(button("Confirmar " + kind)));
        wait_for_toast(web(), toast);
        web().wait_until("return document.querySelectorAll('[role=dialog]').length === 0;");
    }

    void cash_movements() {
        open_view(web(), "Fluxo de Caixa", "cash");
        movement("Entrada", "25", "Troco do dia", "Entrada registrada com sucesso!");
        movement("Sangria", "10", "Almoço", "Retirada registrada com sucesso!");
        web().click(web().wait_for_xpath(button("Dar Baixa")));
        wait_for_toast(web(), "Débito baixado com sucesso!");
        wait_for_text(web(), "section[aria-label=\"Débitos de Sangria\"] p",
                      "Nenhum débito pendente encontrado.");
    }

    void attach_photo() {
        const int number = next_client(photo_counter_, 11);
        show_profile(number);
        // textContent: WebDriver's rendered text leaves out what is still fading in.
        const int photos = web()
                               .execute(
                                   "const tab = [...document.querySelectorAll('[role=tab]')]"
                                   ".find((t) => t.textContent.includes('Galeria de Cortes'));"
                                   "return Number(tab.textContent.match(/\\((\\d+)\\)/)[1]);")
                               .get<int>();
        if (photos == 0 &&
            web()
                .execute("return !!document.querySelector('[data-testid=empty-gallery]');")
                .get<bool>()) {
            // The empty gallery records a visit for the photo when the client has none.
            web().click(web().find("[data-testid=empty-gallery]"));
        } else {
            web().click(web().find_xpath(button("Histórico de Visitas")));
            web().click(web().wait_for_xpath(button("Anexar Foto")));
        }
        wait_for_text(web(), "[role=dialog]", "Upload Estilo WhatsApp");
        const auto& photo = photos_[uploads_++ % photos_.size()];
        web().send_keys(web().find("[data-testid=photo-file]"), photo.string());
        wait_for_text(web(), "[data-testid=photo-drop-zone]", "Arquivo selecionado de:");
        web().send_keys(web().find("#photo-style"), "Degradê navalhado");
        // The file's name shows before its bytes have been read; a click in between is refused
        // with a toast, and a user clicks again.
        for (int attempt = 0;; ++attempt) {
            web().click(web().find_xpath(button("Salvar na Galeria")));
            const Json outcome = web().wait_until(
                "const texts = [...document.querySelectorAll('[role=status]')]"
                ".map((t) => t.textContent);"
                "if (texts.some((t) => t.includes('Foto processada'))) return 'saved';"
                "if (texts.some((t) => t.includes('selecione uma imagem'))) return 'early';"
                "return null;",
                60s);
            if (outcome == "saved") break;
            if (attempt == 5) throw std::runtime_error("the photo's bytes were never read");
            dismiss_toasts(web());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        wait_for_text(web(), "[data-view=client-profile] [role=tab]",
                      "Galeria de Cortes (" + std::to_string(photos + 1) + ")", 30s);
        leave_profile();
    }

    void export_backup() {
        open_view(web(), "Configurações & Backup", "settings");
        const auto target = window_->home.root() / "soak-backup.zip";
        std::filesystem::remove(target);
        DialogAnswers(window_->home.dialog_queue()).choose(target);
        web().click(web().find_xpath(button("Exportar Backup (.zip)")));
        web().wait_until(
            "return !!document.querySelector('[data-view=settings] "
            "[role=status][data-success=true]');",
            120s);
        if (!std::filesystem::exists(target)) throw std::runtime_error("no backup written");
        std::filesystem::remove(target);
        // The status box there is no toast: leave before closing the toasts.
        open_view(web(), "Painel Geral", "dashboard");
    }

    void print_report() {
        open_view(web(), "Fluxo de Caixa", "cash");
        const auto pdf = window_->home.printout_pdf();
        std::filesystem::remove(pdf);
        web().click(web().find_xpath(button("Imprimir Relatório (PDF)")));
        wait_for_text(web(), "[role=dialog] h2", "Configurar Relatório (PDF)");
        web().click(web().find_xpath("//*[@role='dialog']//button[normalize-space(.)='Todos']"));
        web().click(web().find_xpath(button("Gerar e Imprimir Relatório")));
        if (!wait_for_printout(pdf, 60s)) throw std::runtime_error("nothing was printed");
        std::filesystem::remove(pdf);
        web().wait_until("return document.querySelectorAll('[role=dialog]').length === 0;");
    }

    void open_register() {
        open_view(web(), "Fluxo de Caixa", "cash");
        web().click(web().wait_for_xpath(button("Abrir Caixa")));
        web().click(web().wait_for_xpath(button("Confirmar e Iniciar Caixa")));
        wait_for_toast(web(), "Caixa aberto com sucesso!");
        web().wait_for_xpath(button("Fechar Caixa"));
    }

    void close_and_reopen() {
        open_view(web(), "Fluxo de Caixa", "cash");
        web().click(web().find_xpath(button("Fechar Caixa")));
        wait_for_alert(web());  // "Tem certeza ...?"
        web().accept_alert();
        wait_for_alert(web());  // "Caixa fechado com sucesso! ..."
        web().accept_alert();
        open_register();
    }

    // The --script file, once: the page's own steps, with no WebDriver element in between.
    void run_script() {
        if (script_.empty()) script_ = read_text(options_.script);
        if (script_.empty()) throw std::runtime_error("--script names no script");
        const Json outcome = web().execute_async(script_, Json::array(), 120s);
        if (!outcome.is_null()) throw std::runtime_error("the script said " + outcome.dump());
    }

    // Nothing but the probes: what the window costs by itself.
    void stay_idle() { std::this_thread::sleep_for(std::chrono::seconds(5)); }

    // The views of `every_view`, each shown by a click of the page's own script: no element
    // passes through WebDriver, so what grows here is the page's and the engine's alone.
    void views_in_page() {
        const Json outcome = web().execute_async(R"JS(
            const done = arguments[arguments.length - 1];
            const views = [["Painel Geral", "dashboard"], ["Agenda", "agenda"],
                ["Fluxo de Caixa", "cash"], ["Clientes & Galeria", "clients"],
                ["Gerenciar Equipe", "team"], ["Gerenciar Serviços", "services"],
                ["Configurações & Backup", "settings"]];
            const shown = (key) => new Promise((resolve, reject) => {
                const started = performance.now();
                const look = () => {
                    if (document.querySelector(`[data-view=${key}]`)) resolve();
                    else if (performance.now() - started > 10000) reject(new Error(key));
                    else requestAnimationFrame(look);
                };
                look();
            });
            (async () => {
                for (const [label, key] of views) {
                    [...document.querySelectorAll("aside nav button")]
                        .find((b) => b.textContent.includes(label)).click();
                    await shown(key);
                    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)));
                }
                done(true);
            })().catch((e) => done(String(e)));
        )JS",
                                                 Json::array(), std::chrono::seconds(60));
        if (outcome != true) throw std::runtime_error("views in the page: " + outcome.dump());
    }

    // ---- failures ----------------------------------------------------------------------------

    // A WebDriver session that stopped answering. Tells whether the window still answers the
    // user (two real clicks on the sidebar through the X server, a picture after each), shows
    // what the program and the driver said, then drives the window through a new session.
    void replace_stuck_session() {
        const auto picture = [&](const std::string& name) {
            const auto png = artifacts_dir() / ("soak-stuck-" + name + ".png");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            save_window_picture(shared_display(), kWindowTitle, png);
            return read_text(png);
        };
        click_in_window(shared_display(), kWindowTitle, agenda_entry_.first, agenda_entry_.second);
        const std::string agenda = picture("agenda");
        click_in_window(shared_display(), kWindowTitle, dashboard_entry_.first,
                        dashboard_entry_.second);
        const std::string dashboard = picture("dashboard");
        std::cout << "  ! the session stopped answering; the window "
                  << (!agenda.empty() && agenda != dashboard ? "still answers real clicks"
                                                             : "did NOT answer real clicks")
                  << " (pictures soak-stuck-agenda.png, soak-stuck-dashboard.png)\n";
        std::istringstream said(read_text(window_->home.root() / "program.err"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(said, line);) lines.push_back(line);
        for (size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i) {
            std::cout << "    said: " << lines[i] << "\n";
        }
        ++replaced_sessions_;
        ::kill(attached_.driver ? attached_.driver->pid() : window_->driver.pid(), SIGKILL);
        attached_ = attach_to_program(program_, window_->home);
        std::cout << "  ! a new session drives the window\n" << std::flush;
    }

    // Where the sidebar's entries are, for clicks that need no session.
    void remember_sidebar() {
        const Json points = web().execute(R"JS(
            const centre = (label) => {
                const entry = [...document.querySelectorAll('aside nav button')]
                    .find((b) => b.textContent.includes(label));
                const box = entry.getBoundingClientRect();
                return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
            };
            return [centre('Agenda'), centre('Painel Geral')];
        )JS");
        agenda_entry_ = {points[0][0], points[0][1]};
        dashboard_entry_ = {points[1][0], points[1][1]};
    }

    void recover_from(const std::exception& failure) {
        if (std::string(failure.what()).find("Timeout was reached") != std::string::npos) {
            replace_stuck_session();
        }
        recover();
    }

    // After a failed action: a new session if the web process ended, else the dashboard, with no
    // dialog, alert or toast left; a reload (counted) only when that fails too.
    void recover() {
        if (web_process_ended()) {
            std::cout << "  ! the web process ended; attaching a new session\n" << std::flush;
            attached_ = attach_to_program(program_, window_->home);
            wait_across_reload(
                web(), "return document.querySelectorAll('.grid > button').length === 6;", 60s);
            log_in(web(), kOwner, kOwnerPin);
            dismiss_toasts(web());
            add_style();
            return;
        }
        try {
            for (int i = 0; i < 3; ++i) {
                try {
                    web().accept_alert();
                } catch (const WebDriverError&) {
                    break;
                }
            }
            web().execute(
                "document.querySelectorAll('[role=dialog] button[aria-label=Fechar]')"
                ".forEach((b) => b.click()); return null;");
            open_view(web(), "Painel Geral", "dashboard");
            dismiss_toasts(web());
        } catch (const std::exception& e) {
            ++reloads_;
            std::cout << "  ! recovery failed (" << e.what() << "); reloading the page\n"
                      << std::flush;
            log_in_on_fresh_page();
        }
    }

    bool web_process_ended() { return web_pid_ != 0 && command_name(web_pid_) != kWebProcessName; }

    // ---- figures -----------------------------------------------------------------------------

    Figures read_figures() {
        Figures figures;
        figures.ui = process_figures(program_);
        if (auto pid = find_in_tree(program_, kWebProcessName)) {
            figures.web_pid = *pid;
            figures.web = process_figures(*pid);
        }
        if (auto pid = find_in_tree(program_, kNetworkProcessName)) {
            figures.net_pid = *pid;
            figures.net = process_figures(*pid);
        }
        return figures;
    }

    double timed_click(const std::string& xpath, const std::string& ready,
                       const std::string& text = "") {
        return web()
            .execute_async(kTimedClick, Json::array({xpath, ready, text}), 60s)
            .get<double>();
    }

    static std::string sidebar(const std::string& label) {
        return "//aside//nav//button[contains(normalize-space(.), '" + label + "')]";
    }

    std::map<std::string, double> run_probes() {
        std::map<std::string, std::vector<double>> runs;
        for (int i = 0; i < 3; ++i) {
            runs["bridge"].push_back(web().execute_async(kBridgeRoundTrip).get<double>());
            open_view(web(), "Painel Geral", "dashboard");
            runs["agenda"].push_back(timed_click(sidebar("Agenda"), "agenda"));
            open_view(web(), "Painel Geral", "dashboard");
            runs["clients"].push_back(timed_click(sidebar("Clientes & Galeria"), "clients"));
            retype(web(), "input[aria-label='Buscar cliente']", client_name(kProbeClient));
            web().wait_until(
                "return document.querySelectorAll('[data-testid=client-card]').length === 1;");
            runs["profile"].push_back(timed_click("//*[@data-testid='client-card']", "profile",
                                                  client_name(kProbeClient)));
            leave_profile();
        }
        std::map<std::string, double> medians;
        for (auto& [name, values] : runs) medians[name] = median(values);
        return medians;
    }

    void take_sample(double minute) {
        Sample sample;
        sample.minute = minute;
        sample.figures = read_figures();
        if (web_pid_ != 0 && sample.figures.web_pid != web_pid_) {
            ends_.push_back("web process " + std::to_string(web_pid_) + " ended before minute " +
                            format(minute, 1));
        }
        if (net_pid_ != 0 && sample.figures.net_pid != net_pid_) {
            ends_.push_back("network process " + std::to_string(net_pid_) +
                            " ended before minute " + format(minute, 1));
        }
        web_pid_ = sample.figures.web_pid;
        net_pid_ = sample.figures.net_pid;
        if (!sample.figures.ui) throw std::runtime_error("the program ended");
        try {
            sample.probes = run_probes();
        } catch (const std::exception& e) {
            std::cout << "  ! probes failed: " << e.what() << "\n";
            recover_from(e);
        }
        sample.actions = done_;
        samples_.push_back(sample);
        print_sample(sample);
    }

    // ---- output ------------------------------------------------------------------------------

    static std::string format(double value, int decimals) {
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(decimals);
        out << value;
        return out.str();
    }

    static std::string pad(const std::string& text, size_t width) {
        return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
    }

    static std::string process_cells(const std::optional<ProcessFigures>& figures) {
        if (!figures) return pad("-", 8) + pad("-", 5) + pad("-", 5);
        return pad(format(figures->pss_mib, 1), 8) + pad(std::to_string(figures->fds), 5) +
               pad(std::to_string(figures->threads), 5);
    }

    void print_header() {
        std::cout << "\nshop day: " << (options_.only.empty() ? "every action" : options_.only)
                  << (options_.style.empty() ? "" : ", with the style " + options_.style)
                  << (options_.program == test_binary() ? ""
                                                        : ", program " + options_.program.string())
                  << ", " << options_.minutes << " min, warm-up " << options_.warmup
                  << " min, a sample every " << options_.sample_seconds << " s\n"
                  << "   min |  ui: PSS MiB  fds  thr |  web: PSS MiB  fds  thr |  net: PSS MiB  "
                     "fds  thr |  probes ms: bridge clients profile agenda | actions\n";
    }

    void print_sample(const Sample& s) {
        std::cout << pad(format(s.minute, 1), 6) << " |     " << process_cells(s.figures.ui)
                  << " |      " << process_cells(s.figures.web) << " |      "
                  << process_cells(s.figures.net) << " |           ";
        for (const std::string& name : kProbeNames) {
            const auto it = s.probes.find(name);
            std::cout << pad(it == s.probes.end() ? "-" : format(it->second, 1), 7);
        }
        std::cout << " |";
        for (const auto& [name, count] : s.actions) std::cout << " " << name << " " << count;
        std::cout << "\n" << std::flush;
    }

    // Least-squares slope of `value` against time, per hour.
    static double slope_per_hour(const std::vector<std::pair<double, double>>& points) {
        if (points.size() < 2) return 0;
        double mx = 0, my = 0;
        for (const auto& [x, y] : points) {
            mx += x;
            my += y;
        }
        mx /= points.size();
        my /= points.size();
        double sxy = 0, sxx = 0;
        for (const auto& [x, y] : points) {
            sxy += (x - mx) * (y - my);
            sxx += (x - mx) * (x - mx);
        }
        return sxx == 0 ? 0 : sxy / sxx * 60;
    }

    using Pick = std::function<std::optional<ProcessFigures>(const Figures&)>;

    // The verdict line of one process after the warm-up; true when its PSS goal holds.
    bool report_process(const std::string& name, const std::vector<Sample>& kept, const Pick& pick,
                        double goal_mib_per_hour) {
        std::vector<std::pair<double, double>> pss, anon;
        int fds_min = INT32_MAX, fds_max = 0, threads_min = INT32_MAX, threads_max = 0;
        for (const Sample& s : kept) {
            const auto figures = pick(s.figures);
            if (!figures) continue;
            pss.emplace_back(s.minute, figures->pss_mib);
            anon.emplace_back(s.minute, figures->anon_mib);
            fds_min = std::min(fds_min, figures->fds);
            fds_max = std::max(fds_max, figures->fds);
            threads_min = std::min(threads_min, figures->threads);
            threads_max = std::max(threads_max, figures->threads);
        }
        if (pss.empty()) {
            std::cout << "  " << name << ": no figures\n";
            return false;
        }
        const double slope = slope_per_hour(pss);
        const bool ok = goal_mib_per_hour <= 0 || slope <= goal_mib_per_hour;
        std::cout << "  " << name << ": PSS " << format(pss.front().second, 1) << " -> "
                  << format(pss.back().second, 1) << " MiB, slope " << (slope >= 0 ? "+" : "")
                  << format(slope, 1) << " MiB/h";
        if (goal_mib_per_hour > 0) {
            std::cout << " (goal <= " << goal_mib_per_hour << ": " << (ok ? "met" : "MISSED")
                      << ")";
        }
        if (per_action_ && actions_per_hour_ > 0) {
            std::cout << " = " << (slope >= 0 ? "+" : "")
                      << format(slope / actions_per_hour_ * 100, 1) << " MiB per 100 actions";
        }
        const double anon_slope = slope_per_hour(anon);
        std::cout << "; anonymous " << format(anon.front().second, 1) << " -> "
                  << format(anon.back().second, 1) << " MiB, " << (anon_slope >= 0 ? "+" : "")
                  << format(anon_slope, 1) << " MiB/h";
        std::cout << "; fds " << fds_min << ".." << fds_max << ", threads " << threads_min << ".."
                  << threads_max << "\n";
        return ok;
    }

    int summarize() {
        std::vector<Sample> kept;
        for (const Sample& s : samples_) {
            if (s.minute >= options_.warmup) kept.push_back(s);
        }
        std::cout << "\nsummary after the " << options_.warmup << "-minute warm-up (" << kept.size()
                  << " samples), machine load " << load_average() << ":\n";
        if (kept.size() < 2) {
            std::cout << "  too short to tell\n";
            return 0;
        }
        const double hours = (kept.back().minute - kept.front().minute) / 60;
        if (!options_.only.empty()) {
            per_action_ = true;
            const auto count = [&](const Sample& s) {
                const auto it = s.actions.find(options_.only);
                return it == s.actions.end() ? 0 : it->second;
            };
            actions_per_hour_ = (count(kept.back()) - count(kept.front())) / hours;
        }
        bool met = report_process(
            "web process", kept, [](const Figures& f) { return f.web; }, 50);
        met = report_process(
                  "UI process ", kept, [](const Figures& f) { return f.ui; }, 20) &&
              met;
        report_process(
            "network    ", kept, [](const Figures& f) { return f.net; }, 0);

        std::cout << "  processes ended: " << (ends_.empty() ? "none" : "") << "\n";
        for (const std::string& end : ends_) std::cout << "    " << end << "\n";
        // What the program said about them (the shell logs why a web process ended).
        std::istringstream said(read_text(window_->home.root() / "program.err"));
        for (std::string line; std::getline(said, line);) {
            if (line.find("web process") != std::string::npos) {
                std::cout << "    the program said: " << line << "\n";
            }
        }
        met = met && ends_.empty();

        const size_t n = std::min<size_t>(3, kept.size() / 2);
        std::cout << "  probes (median of the first " << n << " samples -> the last " << n << "):";
        for (const std::string& name : kProbeNames) {
            std::vector<double> first, last;
            for (size_t i = 0; i < n; ++i) {
                if (kept[i].probes.count(name)) first.push_back(kept[i].probes.at(name));
                const Sample& end = kept[kept.size() - 1 - i];
                if (end.probes.count(name)) last.push_back(end.probes.at(name));
            }
            if (first.empty() || last.empty()) continue;
            const double a = median(first), b = median(last);
            const double change = (b - a) / a * 100;
            std::cout << " " << name << " " << format(a, 1) << " -> " << format(b, 1) << " ms ("
                      << (change >= 0 ? "+" : "") << format(change, 0) << " %)";
        }
        std::cout << "\n  actions:";
        for (const auto& [name, count] : kept.back().actions) {
            const int before = kept.front().actions.count(name) ? kept.front().actions.at(name) : 0;
            std::cout << " " << name << " " << count << " (" << format((count - before) / hours, 0)
                      << "/h)";
        }
        std::cout << "; failures " << failures_ << ", page reloads " << reloads_
                  << ", sessions replaced " << replaced_sessions_ << "\n";
        std::cout << "  goals (web <= 50 MiB/h, UI <= 20 MiB/h, no process ended): "
                  << (met ? "met" : "MISSED") << "\n";
        return 0;
    }

    // What the day's own data costs a page that never saw the day: the page loaded again in the
    // same web process, every view and the probes visited once, a pause for the engine to give
    // back what the old page held. The gap to the last sample is what the day's page kept.
    void report_fresh_page() {
        try {
            const Figures before = read_figures();
            log_in_on_fresh_page();
            every_view();
            run_probes();
            open_view(web(), "Agenda", "agenda");
            std::this_thread::sleep_for(std::chrono::seconds(30));
            const Figures after = read_figures();
            if (!before.web || !after.web || !before.ui || !after.ui) return;
            std::cout << "  the same day on a fresh page: web " << format(before.web->pss_mib, 1)
                      << " -> " << format(after.web->pss_mib, 1) << " MiB, UI "
                      << format(before.ui->pss_mib, 1) << " -> " << format(after.ui->pss_mib, 1)
                      << " MiB\n";
        } catch (const std::exception& e) {
            std::cout << "  the same day on a fresh page: " << e.what() << "\n";
        }
    }

    static std::string load_average() { return read_text("/proc/loadavg").substr(0, 14); }

    Options options_;
    std::unique_ptr<BenchWindow> window_;
    AttachedSession attached_;
    int program_ = 0;
    int web_pid_ = 0;
    int net_pid_ = 0;
    std::string owner_id_;
    std::vector<std::string> client_ids_;
    std::vector<std::filesystem::path> photos_;
    std::string script_;
    int profile_counter_ = 0, booking_counter_ = 0, photo_counter_ = 0;
    int bookings_ = 0, uploads_ = 0;
    std::map<std::string, int> done_;
    int failures_ = 0, reloads_ = 0, replaced_sessions_ = 0;
    std::pair<int, int> agenda_entry_, dashboard_entry_;
    std::vector<std::string> ends_;
    std::vector<Sample> samples_;
    bool per_action_ = false;
    double actions_per_hour_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse_options(argc, argv);
        return ShopDay(options).run();
    } catch (const std::exception& e) {
        std::cerr << "soak_bench: " << e.what() << "\n";
        return 1;
    }
}
