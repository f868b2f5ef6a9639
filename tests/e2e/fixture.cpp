/*
 * Starts and stops what an end-to-end test runs on: one X server and window manager shared by the
 * whole test program, and for each test a home folder, a WebDriver server and the program that
 * server launches. The display comes up the first time anything asks for its name, usually while a
 * home's environment is being built. That environment goes to the driver and through it to the
 * program, so both use the same display and folders. Clicks and pictures go through the X server,
 * while WebDriver supplies the elements' positions and the page's state.
 */
#include "fixture.h"

#include <cstdio>
#include <fstream>
#include <thread>

#include "page_steps.h"
#include "proc_stats.h"

namespace e2e {
namespace {

// The running test's "Suite.Name", made fit for a file name: parameterised tests have slashes in
// theirs, so "Sizes/FormTest.Opens/0" becomes "Sizes_FormTest.Opens_0". It needs a running test,
// as there is no current test info outside one.
std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

std::filesystem::path test_binary() {
    return QUIROVANA_TEST_BINARY;
}
std::filesystem::path shipped_binary() {
    return QUIROVANA_SHIPPED_BINARY;
}
std::filesystem::path artifacts_dir() {
    return QUIROVANA_ARTIFACTS_DIR;
}

namespace {

// The window manager's settings: windows get the focus when they appear and when clicked, and no
// key or root-window click is bound to anything, so every key a test presses reaches the program.
constexpr const char* kWindowManagerSettings = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)XML";

}  // namespace

// Later calls return the stored name at once. The folder is declared before the two processes so
// that it outlives them, since their logs and settings lie in it.
const std::string& shared_display() {
    static TempFolder folder;
    static std::unique_ptr<Process> xvfb;
    static std::unique_ptr<Process> window_manager;
    static std::string name;
    if (!name.empty()) return name;
    // -displayfd picks a free display and writes its number to standard output. -noreset: by
    // default the server resets when its last client leaves, and a client connecting during that
    // reset is refused; the tests open and close short connections while the program starts.
    const auto out = folder.path() / "display";
    xvfb = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten",
                 "tcp", "-noreset"},
        .env = {},
        .stdout_file = out,
        .stderr_file = folder.path() / "xvfb.log",
    });
    std::string display;
    poll_until(
        [&] {
            const std::string text = read_text(out);
            // The file may be read while the number is still being written, so it counts only once
            // its newline is there: "12\n" gives ":12", while a bare "1" is read again 10 ms
            // later.
            if (text.empty() || text.back() != '\n') return false;
            char number[32];
            std::snprintf(number, sizeof number, ":%d", std::stoi(text));
            display = number;
            return true;
        },
        10s, 10ms);
    if (display.empty()) {
        throw std::runtime_error("Xvfb did not start: " + read_text(folder.path() / "xvfb.log"));
    }
    // A desktop has a window manager: it places and frames windows, moves the focus between them
    // and to the program's own dialogs, as a user's desktop does.
    const auto settings = folder.path() / "openbox.xml";
    // The temporary stream closes at the end of this statement, so the settings are wholly on disk
    // before openbox starts and reads them.
    std::ofstream(settings) << kWindowManagerSettings;
    window_manager = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/openbox", "--sm-disable", "--config-file", settings.string()},
        .env = {{"DISPLAY", display}},
        .stdout_file = {},
        .stderr_file = folder.path() / "openbox.log",
    });
    if (!poll_until([&] { return window_manager_running(display); }, 10s, 50ms)) {
        throw std::runtime_error("the window manager did not start: " +
                                 read_text(folder.path() / "openbox.log"));
    }
    // Set last, since a name that is not empty means both processes are up. After a failed start
    // it stays empty, and the next call starts them afresh.
    name = display;
    return name;
}

TestHome::TestHome() {
    for (const char* sub : {"data", "cache", "config", "runtime"}) {
        std::filesystem::create_directories(root() / sub);
    }
    // The XDG rules require the runtime folder to be open to its owner alone (mode 0700).
    std::filesystem::permissions(root() / "runtime", std::filesystem::perms::owner_all);
}

// Building this map starts the shared display if none is up yet. GDK_BACKEND keeps GTK on X11,
// where the tests' clicks and pictures work.
std::map<std::string, std::string> TestHome::env() const {
    return {
        {"DISPLAY", shared_display()},
        {"XDG_DATA_HOME", data_home().string()},
        {"XDG_CACHE_HOME", (root() / "cache").string()},
        {"XDG_CONFIG_HOME", (root() / "config").string()},
        {"XDG_RUNTIME_DIR", (root() / "runtime").string()},
        {"WAYLAND_DISPLAY", ""},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"QUIROVANA_E2E_EXTERNAL_URI_LOG", external_uri_log().string()},
        {"QUIROVANA_E2E_PRINT_PDF", printout_pdf().string()},
        {"QUIROVANA_E2E_DIALOG_QUEUE", dialog_queue().string()},
    };
}

int program_under(const Process& driver) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Linux keeps only the first 15 bytes of a process's name, so a longer file name has to be cut
    // to the same length to match.
    const std::string name = test_binary().filename().string().substr(0, 15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = find_in_tree(driver.pid(), name)) return *pid;
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("no program under the WebDriver server");
}

// The address is read from the running program's own environment. The new driver must be answering
// before the session is attached, and the caller owns both the driver and its client.
AttachedSession attach_to_program(int program_pid, const TestHome& home) {
    const auto address = environment_value(program_pid, "WEBKIT_INSPECTOR_SERVER");
    if (!address) throw std::runtime_error("the program has no remote-inspector address");
    AttachedSession attached;
    const int port = free_port();
    attached.driver = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1",
                 "--target=" + *address},
        .env = home.env(),
        .stdout_file = {},
        .stderr_file = {},
    });
    attached.web = std::make_unique<WebDriver>(port);
    attached.web->wait_ready();
    attached.web->attach_session();
    return attached;
}

// The rectangle is relative to the viewport and rounded to whole pixels, so it goes stale as soon
// as the page scrolls.
Rect element_rect(WebDriver& web, const std::string& element) {
    const Json box = web.execute(
        "const r = arguments[0].getBoundingClientRect();"
        "return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)];",
        Json::array({element_reference(element)}));
    return Rect{box[0], box[1], box[2], box[3]};
}

void click_element(WebDriver& web, const std::string& element, MouseButton button) {
    web.execute("arguments[0].scrollIntoView({block: 'nearest', inline: 'nearest'}); return null;",
                Json::array({element_reference(element)}));
    // Measured only after the scroll, which may have moved the element. With "nearest", one
    // already in view stays where it is.
    const Point centre = element_rect(web, element).centre();
    if (!button_in_window(shared_display(), kWindowTitle, centre.x, centre.y, button)) {
        throw std::runtime_error("no program window to click in");
    }
}

// The driver gets its environment here, once, so a fixture that changes it does so by overriding
// program_environment, not later in the test.
void AppTest::SetUp() {
    const int port = free_port();
    driver_ = std::make_unique<Process>(ProcessOptions{
        .argv = {"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port), "--host=127.0.0.1"},
        .env = program_environment(),
        .stdout_file = home_.root() / "driver.out",
        .stderr_file = home_.root() / "driver.err",
    });
    web_ = std::make_unique<WebDriver>(port);
    web_->wait_ready();
    start_program(test_binary());
}

void AppTest::start_program(const std::filesystem::path& binary) {
    web_->new_session(binary);
    wait_for_page(*web_);
}

// The picture comes before the session's end, which takes the window with it. An exception becomes
// a test failure, so the resets below still run: the client goes first, then the servers. The
// client is null when SetUp failed before making it.
void AppTest::TearDown() {
    try {
        if (web_) {
            save_screenshot();
            web_->delete_session();
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "tear-down: " << e.what();
    }
    web_.reset();
    attached_driver_.reset();
    driver_.reset();
}

// The new session is complete before any member changes, so a failed attach leaves the old ones in
// place. The first driver is kept, because the program is found as its child. The old client is
// replaced before the driver it may have been using.
void AppTest::reattach() {
    AttachedSession attached = attach_to_program(program_under(*driver_), home_);
    web_ = std::move(attached.web);
    attached_driver_ = std::move(attached.driver);
}

// Taken from the X server: WebDriver's screenshot waits for a repaint that a page painted without
// the compositor does not make while nothing changes.
void AppTest::save_screenshot(const std::string& suffix) {
    // A suffix of "-form" in FormsOnScreenTest.ServiceFormFromTheLastCard gives
    // "FormsOnScreenTest.ServiceFormFromTheLastCard-form.png".
    const auto png = artifacts_dir() / (test_name() + suffix + ".png");
    if (!save_window_picture(shared_display(), kWindowTitle, png)) {
        throw std::runtime_error("no picture of the window for " + png.string());
    }
}

void AppTest::shot(const std::string& suffix) {
    // An animation-frame callback runs before its frame is painted, so the second one shows that
    // the first frame is done. The further 100 ms give the picture time to reach the window. The
    // script ends only when it calls its last argument, which holds the test until then.
    web_->execute_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));");
    save_screenshot(suffix);
}

ShippedRun run_shipped(const TestHome& home, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extra_env) {
    ShippedRun run;
    run.out_file = home.root() / "program.out";
    run.err_file = home.root() / "program.err";
    std::vector<std::string> argv = {shipped_binary().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = home.env();
    // Assigned after the home's values, so an extra variable with the same name replaces the
    // home's.
    for (const auto& [key, value] : extra_env) env[key] = value;
    run.process = std::make_unique<Process>(ProcessOptions{
        .argv = argv, .env = env, .stdout_file = run.out_file, .stderr_file = run.err_file});
    return run;
}

}  // namespace e2e
