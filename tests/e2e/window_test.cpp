// The real program in a real window: its titles and data folder, the page served by its scheme,
// the window's focus and dialogs reaching the page, closing, and start-up failures.
#include <fstream>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

class WindowTest : public AppTest {};

TEST_F(WindowTest, WindowShowsThePageWithItsTitles) {
    EXPECT_EQ(web_->title(), kDocumentTitle);
    EXPECT_TRUE(wait_for_window(shared_display(), kWindowTitle, 5s));
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");
    EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "medias"));
    EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "backups"));
    EXPECT_TRUE(std::filesystem::is_regular_file(home_.app_data() / "quirovana.db"));
}

// The window's focus changes reach the page's listeners as window://blur and window://focus.
TEST_F(WindowTest, FocusChangesReachTheListeners) {
    web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        window.seenEvents = [];
        const listen = (event) => ipc.invoke("shell:event|listen", {
            event, handler: ipc.transformCallback(() => window.seenEvents.push(event)) });
        Promise.all([listen("window://focus"), listen("window://blur")]).then(done);
    )JS");
    // The X server delivers the focus changes in order, so each step waits only for the page to
    // have seen the one before.
    ASSERT_TRUE(focus_window(shared_display(), kWindowTitle));
    ASSERT_TRUE(focus_elsewhere(shared_display()));
    web_->wait_until("return window.seenEvents.includes('window://blur');", 5s);
    ASSERT_TRUE(focus_window(shared_display(), kWindowTitle));
    const Json seen = web_->wait_until(
        "const seen = window.seenEvents;"
        "return seen[seen.length - 1] === 'window://focus' && seen.length >= 2 ? seen : null;",
        5s);
    // Ends focused after losing the focus once; a first "focus" may come before, if the window
    // did not have it yet.
    ASSERT_GE(seen.size(), 2u) << seen.dump();
    EXPECT_EQ(seen[seen.size() - 2], "window://blur") << seen.dump();
    EXPECT_EQ(seen.back(), "window://focus") << seen.dump();
}

// The web view's own dialogs reach the user, and their answers reach the page.
TEST_F(WindowTest, AlertAndConfirmDialogsWork) {
    web_->execute(
        "window.answers = []; setTimeout(() => {"
        "  alert('Caixa fechado.');"
        "  window.answers.push(confirm('Fechar o caixa?'));"
        "  window.answers.push(confirm('Remover?'));"
        "}, 0); return null;");
    EXPECT_EQ(wait_for_alert(*web_), "Caixa fechado.");
    web_->accept_alert();
    EXPECT_EQ(wait_for_alert(*web_), "Fechar o caixa?");
    web_->accept_alert();
    EXPECT_EQ(wait_for_alert(*web_), "Remover?");
    web_->dismiss_alert();
    EXPECT_EQ(web_->execute("return window.answers;"), Json::array({true, false}));
}

// A new-window request opens nothing inside the program.
TEST_F(WindowTest, NewWindowRequestsOpenNoWindowHere) {
    EXPECT_TRUE(
        web_->execute("return window.open('quirovana://localhost/other') === null;").get<bool>());
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");
}

// The asset scheme's lookup rules as the page sees them.
TEST_F(WindowTest, AssetSchemeServesTheDocumentForUnknownPaths) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const get = (path) => fetch(path).then(async (r) => ({
            status: r.status, csp: r.headers.get("Content-Security-Policy"),
            ...(await r.blob().then((b) => ({ type: b.type, size: b.size }))) }));
        const image = new Promise((resolve) => {
            const img = new Image();
            img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
            img.onerror = () => resolve("error");
            img.src = "/logo.png";
        });
        Promise.all(["/", "/index", "/index.html/", "/agenda", "/logo.png"].map(get).concat([image]))
            .then(done);
    )JS");
    const auto document_size = std::filesystem::file_size(QUIROVANA_UI_DIST "/index.html");
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result[i]["status"], 200) << i;
        EXPECT_EQ(result[i]["size"], document_size) << i;
        // The document keeps frames and scripts of other origins out, and lets avatar addresses in.
        const std::string csp = result[i]["csp"].is_string() ? result[i]["csp"] : "";
        for (const char* directive :
             {"frame-src 'self'", "script-src 'self'", "img-src 'self' data: blob: http: https:"}) {
            EXPECT_NE(csp.find(directive), std::string::npos) << i << ": " << csp;
        }
    }
    EXPECT_TRUE(result[4]["csp"].is_null());
    EXPECT_EQ(result[5], Json::array({1009, 1024}));
    EXPECT_EQ(result[4]["size"], std::filesystem::file_size(QUIROVANA_UI_DIST "/logo.png"));
}

// The user closes the window: the process ends with 0. Arguments change nothing.
TEST(ShippedProgram, ClosingTheWindowEndsWithZero) {
    TestHome home;
    ShippedRun run = run_shipped(home, {"--automation", "--help", "extra"});
    ASSERT_TRUE(wait_for_window(shared_display(), kWindowTitle, 15s)) << run.err();
    poll_until([&] { return run.out().find("Backend Quirovana pronto.") != std::string::npos; },
               10s);
    ASSERT_TRUE(close_window(shared_display(), kWindowTitle));
    const auto code = run.process->wait_for(15s);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0) << run.err();
    EXPECT_NE(run.out().find("Backend Quirovana pronto.\n"), std::string::npos);
}

// Start-up failures end the process with 101 and their text, and the page is never served.
TEST(ShippedProgram, StartupFailuresEndWith101) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& data)> prepare;
        std::string message;
        std::map<std::string, std::string> env = {};
    };
    const std::vector<Case> cases = {
        {"medias is a file",
         [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data);
             std::ofstream(data / "medias") << "x";
         },
         "Falha ao criar diretório de mídias: "},
        {"backups is a file",
         [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data);
             std::ofstream(data / "backups") << "x";
         },
         "Falha ao criar diretório de backups: "},
        {"data folder is a file",
         [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data.parent_path());
             std::ofstream(data) << "x";
         },
         "Falha ao criar diretório AppData: "},
        {"database cannot be opened",
         [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data / "quirovana.db");
         },
         "Failed to setup app: error encountered during setup hook: Erro na inicialização do "
         "banco: "},
        {"no display",
         [](const std::filesystem::path&) {},
         "Falha ao iniciar a aplicação: ",
         {{"DISPLAY", ""}}},
    };
    for (const Case& c : cases) {
        TestHome home;
        c.prepare(home.app_data());
        ShippedRun run = run_shipped(home, {}, c.env);
        const auto code = run.process->wait_for(20s);
        ASSERT_TRUE(code.has_value()) << c.name << ": the program did not end";
        EXPECT_EQ(*code, 101) << c.name;
        EXPECT_EQ(run.err().rfind(c.message, 0), 0u) << c.name << ": " << run.err();
        EXPECT_EQ(run.out().find("Backend Quirovana pronto."), std::string::npos) << c.name;
        EXPECT_FALSE(std::filesystem::exists(home.app_data() / "quirovana.db") &&
                     c.name == "no display")
            << "the start-up step ran without a window";
    }
}

}  // namespace
}  // namespace e2e
