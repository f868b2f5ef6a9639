// The real program in a real window: page, bridge, refusals, closing and start-up failures.
#include <fstream>

#include "fixture.h"

namespace e2e {
namespace {

// The document title is read through the web driver and the window title from the X display, so
// the two are checked apart. The folder and database checks show that start-up had already
// prepared the data folder by the time the page could be driven.
TEST_F(AppTest, WindowShowsThePageWithItsTitles) {
    EXPECT_EQ(web_->title(), kDocumentTitle);
    EXPECT_TRUE(wait_for_window(shared_display(), kWindowTitle, 5s));
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");
    EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "medias"));
    EXPECT_TRUE(std::filesystem::is_directory(home_.app_data() / "backups"));
    EXPECT_TRUE(std::filesystem::is_regular_file(home_.app_data() / "quirovana.db"));
}

TEST_F(AppTest, CommandRepliesArriveAsJson) {
    const BridgeOutcome created =
        web_->invoke("create_user", {{"name", "Ana"}, {"pin", "1234"}, {"role", "admin"}});
    // Stops the test here on a refusal, because a refused call's value is its message text and has
    // no fields for the next lines to read.
    ASSERT_TRUE(created.ok) << created.value.dump();
    EXPECT_EQ(created.value["name"], "Ana");
    EXPECT_EQ(created.value["role"], "admin");
    EXPECT_TRUE(created.value["avatar_url"].is_null());

    const BridgeOutcome users = web_->invoke("get_users");
    ASSERT_TRUE(users.ok) << users.value.dump();
    // A count of exactly one also shows that the test began with no users, and it guards the
    // element access that follows.
    ASSERT_EQ(users.value.size(), 1u);
    EXPECT_EQ(users.value[0]["id"], created.value["id"]);
}

// Each refusal reaches the page as the exact text, and nothing runs.
TEST_F(AppTest, RefusalsReachThePageAsTheirText) {
    struct Case {
        std::string command;
        Json args;
        std::string text;
    };
    // The near misses pin the lookup down: `get_user` and `Get_users` each differ from the real
    // `get_users` by one letter or its case, and both are unknown. Among the shell commands, a
    // file write is refused by the ACL while an unknown name is merely not found. The listen call
    // gets as far as argument checking, which names the absent `handler`.
    const std::vector<Case> cases = {
        {"create_user",
         {{"pin", "1234"}, {"role", "admin"}},
         "invalid args `name` for command `create_user`: command create_user missing required "
         "key name"},
        {"get_user", Json::object(), "Command get_user not found"},
        {"Get_users", Json::object(), "Command Get_users not found"},
        {"shell:fs|write_file",
         {{"path", "/tmp/x"}},
         "Command shell:fs|write_file not allowed by ACL"},
        {"shell:app|name", Json::object(), "Command shell:app|name not found"},
        {"shell:event|listen",
         {{"event", "window://focus"}},
         "invalid args `handler` for command `shell:event|listen`: expected an unsigned 32-bit "
         "integer"},
    };
    for (const Case& c : cases) {
        const BridgeOutcome outcome = web_->invoke(c.command, c.args);
        EXPECT_FALSE(outcome.ok) << c.command;
        EXPECT_EQ(outcome.value, c.text) << c.command;
    }
    // The `create_user` case lacks its name, so an empty list shows that it was refused before any
    // user was stored.
    EXPECT_EQ(web_->invoke("get_users").value.size(), 0u);
}

TEST_F(AppTest, CallsWithoutTheKeyAreRefusedAndWrongKeysUnanswered) {
    // An unanswered promise would never settle, so each post races a 700 ms timer and a silent
    // call comes back as "pending" instead of hanging the script. Both posts carry arguments that
    // are complete for `create_user`, which leaves the key as the reason for the outcome.
    // Promise.all keeps the order: index 0 is the call with no key, index 1 the one with a wrong
    // key.
    const Json outcome = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const post = (message) => window.webkit.messageHandlers.quirovana.postMessage(message);
        const settled = (promise) => Promise.race([
            promise.then((v) => ({ state: "resolved", value: v }),
                         (e) => ({ state: "rejected", value: String(e && e.message || e) })),
            new Promise((r) => setTimeout(() => r({ state: "pending" }), 700)),
        ]);
        const args = JSON.stringify({ name: "Intruso", pin: "1234", role: "admin" });
        Promise.all([
            settled(post({ cmd: "create_user", args })),
            settled(post({ key: "00000000000000000000000000000000", cmd: "create_user", args })),
        ]).then(done);
    )JS");
    EXPECT_EQ(outcome[0]["state"], "rejected");
    EXPECT_EQ(outcome[0]["value"], "IPC call refused: the call carries no key");
    EXPECT_EQ(outcome[1]["state"], "pending");
    EXPECT_EQ(web_->invoke("get_users").value.size(), 0u);
}

TEST_F(AppTest, TheBridgeCannotBeReplaced) {
    // Assigning to or deleting a locked property may throw, depending on strict mode, so both
    // attempts swallow errors and the verdict rests on the object's identity afterwards. Freezing
    // matters separately: without it the object could stay in place while its functions were
    // swapped.
    const Json result = web_->execute(R"JS(
        const before = window.__QUIROVANA_IPC__;
        try { window.__QUIROVANA_IPC__ = {}; } catch (e) {}
        try { delete window.__QUIROVANA_IPC__; } catch (e) {}
        return window.__QUIROVANA_IPC__ === before && !("KEY" in window) &&
               Object.isFrozen(before);
    )JS");
    EXPECT_TRUE(result.get<bool>());
}

TEST_F(AppTest, EventListenersAreRegisteredAndRemoved) {
    // The id that listen resolves with is what unlisten takes as `eventId`, so the second call
    // depends on the first. If listen is refused, the reply becomes ["error", reason], and the
    // number check below fails with that reason printed.
    const Json ids = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const handler = ipc.transformCallback(() => {});
        ipc.invoke("shell:event|listen", { event: "window://focus", handler })
          .then((id) => ipc.invoke("shell:event|unlisten", { event: "window://focus", eventId: id })
                           .then((r) => done([id, r])), (e) => done(["error", e]));
    )JS");
    ASSERT_TRUE(ids[0].is_number_unsigned()) << ids.dump();
    EXPECT_TRUE(ids[1].is_null());
}

// The window's focus changes reach the page's listeners as window://blur and window://focus.
TEST_F(AppTest, FocusChangesReachTheListeners) {
    // Waits until both registrations have come back before the focus is touched, so no change can
    // slip past. The list lives on `window` because the later scripts run separately and must read
    // the same array.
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
    // For focus, blur, focus the size is 3, so this reads index 1, the blur. The size check above
    // keeps the unsigned subtraction from wrapping round.
    EXPECT_EQ(seen[seen.size() - 2], "window://blur") << seen.dump();
    EXPECT_EQ(seen.back(), "window://focus") << seen.dump();
}

// The web view's own dialogs reach the user, and their answers reach the page.
TEST_F(AppTest, AlertAndConfirmDialogsWork) {
    // Dialogs block the script that opens them, so they are raised from a timer and this call can
    // return before the first one appears. Each `confirm` pushes its answer only once it has been
    // closed.
    web_->execute(
        "window.answers = []; setTimeout(() => {"
        "  alert('Caixa fechado.');"
        "  window.answers.push(confirm('Fechar o caixa?'));"
        "  window.answers.push(confirm('Remover?'));"
        "}, 0); return null;");
    // The next dialog may not be open yet when it is asked for. Reading its text then throws, and
    // the read is repeated every 20 ms until 5 seconds have passed, when the error is passed on
    // and fails the test. A dialog with the wrong text is reported at once and not retried.
    auto wait_alert = [&](const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            try {
                EXPECT_EQ(web_->alert_text(), expected);
                return;
            } catch (const WebDriverError&) {
                if (std::chrono::steady_clock::now() > deadline) throw;
                std::this_thread::sleep_for(20ms);
            }
        }
    };
    wait_alert("Caixa fechado.");
    web_->accept_alert();
    wait_alert("Fechar o caixa?");
    web_->accept_alert();
    wait_alert("Remover?");
    web_->dismiss_alert();
    // Accepting gives true and dismissing gives false. The plain alert pushes nothing, so three
    // dialogs leave two answers.
    EXPECT_EQ(web_->execute("return window.answers;"), Json::array({true, false}));
}

// A new-window request opens nothing inside the program.
TEST_F(AppTest, NewWindowRequestsOpenNoWindowHere) {
    EXPECT_TRUE(
        web_->execute("return window.open('quirovana://localhost/other') === null;").get<bool>());
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");
}

// The asset scheme's lookup rules as the page sees them.
TEST_F(AppTest, AssetSchemeServesTheDocumentForUnknownPaths) {
    // The results keep the order of the list: 0 to 3 are paths that should give the document, 4 is
    // the logo fetched as data, and 5 is the same logo loaded as an image. A failed image resolves
    // to "error" rather than rejecting, so the other results still come back.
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
        // Each directive is looked for as a substring, so the policy may hold more of them in any
        // order. A missing header was turned into an empty text above and fails here as a plain
        // mismatch.
        for (const char* directive :
             {"frame-src 'self'", "script-src 'self'", "img-src 'self' data: http: https:"}) {
            EXPECT_NE(csp.find(directive), std::string::npos) << i << ": " << csp;
        }
    }
    // The policy header goes with the document and not with the image.
    EXPECT_TRUE(result[4]["csp"].is_null());
    // Natural dimensions are known only after decoding, so this shows that the page could use the
    // image and not merely fetch it.
    EXPECT_EQ(result[5], Json::array({1009, 1024}));
    EXPECT_EQ(result[4]["size"], std::filesystem::file_size(QUIROVANA_UI_DIST "/logo.png"));
}

// A photo-sized argument (12 million byte values, about 40 MB of JSON) crosses the bridge.
TEST_F(AppTest, LargeArgumentsCrossTheBridge) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const bytes = new Array(12000000).fill(200);
        window.__QUIROVANA_IPC__.invoke("create_user", { imageBytes: bytes, pin: "1", role: "x" })
            .then((v) => done(["resolved", v]), (e) => done(["rejected", e]));
    )JS",
                                            Json::array(), 60s);
    // Leaving out `name` makes the outcome predictable: the refusal comes from the command's own
    // argument check, so the call did reach the host, and no photo or user has to be processed.
    EXPECT_EQ(result[0], "rejected");
    EXPECT_EQ(result[1],
              "invalid args `name` for command `create_user`: command create_user "
              "missing required key name");
}

// The user closes the window: the process ends with 0. Arguments change nothing.
TEST(ShippedProgram, ClosingTheWindowEndsWithZero) {
    TestHome home;
    ShippedRun run = run_shipped(home, {"--automation", "--help", "extra"});
    ASSERT_TRUE(wait_for_window(shared_display(), kWindowTitle, 15s)) << run.err();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Closing waits for the ready line, so the test exercises a running program rather than one
    // still starting. The loop gives up quietly after 10 seconds; the last check of the test
    // catches a line that never came.
    while (run.out().find("Backend Quirovana pronto.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(close_window(shared_display(), kWindowTitle));
    const auto code = run.process->wait_for(15s);
    // An empty result means that the process was still running after 15 seconds, so it must be
    // ruled out before the code is read.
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
             // The temporary stream is closed at the end of the statement, so the file is already
             // in place, blocking the folder's name, when the program starts.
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
             // Creates just the parent, leaving the data folder's own path free to be taken by a
             // file.
             std::filesystem::create_directories(data.parent_path());
             std::ofstream(data) << "x";
         },
         "Falha ao criar diretório AppData: "},
        {"database cannot be opened",
         [](const std::filesystem::path& data) {
             // A directory occupies the database's file name, so the folders can be set up but
             // opening the database fails.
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
        // A fresh home for each case keeps one case's obstacle from causing the failure of the
        // next.
        TestHome home;
        c.prepare(home.app_data());
        ShippedRun run = run_shipped(home, {}, c.env);
        const auto code = run.process->wait_for(20s);
        ASSERT_TRUE(code.has_value()) << c.name << ": the program did not end";
        EXPECT_EQ(*code, 101) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the error output must open with the message, and the detail after it is left free.
        EXPECT_EQ(run.err().rfind(c.message, 0), 0u) << c.name << ": " << run.err();
        EXPECT_EQ(run.out().find("Backend Quirovana pronto."), std::string::npos) << c.name;
        // The case name is part of the condition because "database cannot be opened" puts a
        // directory at this very path, so its existence means something only when there is no
        // display.
        EXPECT_FALSE(std::filesystem::exists(home.app_data() / "quirovana.db") &&
                     c.name == "no display")
            << "the start-up step ran without a window";
    }
}

}  // namespace
}  // namespace e2e
