// Fixtures of the end-to-end tests: a virtual X display, the WebDriver server, the program under
// test with a data folder of its own, and a way to run the shipped program directly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "webdriver.h"
#include "x11.h"

namespace e2e {

// Set by the build: the test build of the program, the shipped one, where screenshots go.
std::filesystem::path test_binary();
std::filesystem::path shipped_binary();
std::filesystem::path artifacts_dir();

inline constexpr const char* kWindowTitle = "Quirovana - Gestão Offline Premium";
inline constexpr const char* kDocumentTitle = "Quirovana - Gestão Premium";
inline constexpr const char* kIdentifier = "br.com.quirovana.app";

// One Xvfb for the whole test program, started on first use on a free display.
const std::string& shared_display();

// A home of its own for one run: XDG data, cache and config folders inside a temporary folder.
class TestHome {
  public:
    TestHome();
    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path data_home() const { return root() / "data"; }
    // The program's data folder inside the data home.
    std::filesystem::path app_data() const { return data_home() / kIdentifier; }
    // Where the test build writes the addresses it would have opened in the system's browser.
    std::filesystem::path external_uri_log() const { return root() / "external-uris.txt"; }
    // Where the test build prints the page's print requests (no print dialog).
    std::filesystem::path printout_pdf() const { return root() / "printout.pdf"; }
    // The answers queued for the test build's native file dialogs (see dialog_queue.h).
    std::filesystem::path dialog_queue() const { return root() / "dialog-queue"; }
    std::map<std::string, std::string> env() const;

  private:
    TempFolder folder_;
};

// The program that a WebDriver server started: its child.
int program_under(const Process& driver);

// WebKit ends a WebDriver session whose page's web process died, while the program and its window
// live on. A second driver attaches a new session to the running program through the
// remote-inspector address that the first driver gave it.
struct AttachedSession {
    std::unique_ptr<Process> driver;
    std::unique_ptr<WebDriver> web;
};
AttachedSession attach_to_program(int program_pid, const TestHome& home);

// ---- Real input on the page's elements (the hand of x11.h, aimed by WebDriver)

// An element of the page (by WebDriver's element id), as a rectangle in the program's window: the
// page fills the window, so its viewport's coordinates are the window's.
Rect element_rect(WebDriver& web, const std::string& element);

// Scrolls the element into view if needed, then presses `button` at its centre with the real
// mouse (MouseButton::right asks for a context menu). Throws when the window is not there.
void click_element(WebDriver& web, const std::string& element,
                   MouseButton button = MouseButton::left);

// The program started through WebDriver, its page loaded and its bridge answering.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts `binary` through WebDriver and waits for its page and bridge (SetUp starts the test
    // build this way; a test may start the program again in the same home).
    void start_program(const std::filesystem::path& binary);

    // Saves a screenshot named after the running test.
    void save_screenshot(const std::string& suffix = "");
    // Screenshots show the last painted frame: lets the page paint what the test has just seen,
    // then saves one.
    void shot(const std::string& suffix);
    // Replaces the session that the end of the page's web process ended (see attach_to_program).
    void reattach();
    // The environment that the WebDriver server, and so the program, runs in: the home's, with
    // every test-build hook on. A fixture that needs the desktop's own part takes its hook off.
    virtual std::map<std::string, std::string> program_environment() const { return home_.env(); }

    TestHome home_;
    std::unique_ptr<Process> driver_;
    std::unique_ptr<WebDriver> web_;
    std::unique_ptr<Process> attached_driver_;
};

// The shipped program run directly (no WebDriver), as a user starts it.
struct ShippedRun {
    std::unique_ptr<Process> process;
    std::filesystem::path out_file;
    std::filesystem::path err_file;
    std::string out() const { return read_text(out_file); }
    std::string err() const { return read_text(err_file); }
};

ShippedRun run_shipped(const TestHome& home, const std::vector<std::string>& args = {},
                       const std::map<std::string, std::string>& extra_env = {});

}  // namespace e2e
