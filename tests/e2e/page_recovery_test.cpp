// The window never stays blank: when the page's web process ends, the program loads the page
// again at the login screen, with a working bridge; when it keeps ending, it says so.
#include <signal.h>

#include <thread>

#include "fixture.h"
#include "page_steps.h"
#include "proc_stats.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kFailureTitle = "Quirovana - A tela parou de funcionar";

class PageRecoveryTest : public AppTest {
  protected:
    // The page's web process: a descendant of the program, which is the driver's child.
    int web_process() {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto pid = find_in_tree(program_under(*driver_), kWebProcessName)) return *pid;
            std::this_thread::sleep_for(20ms);
        }
        throw std::runtime_error("no web process under the program");
    }

    // Ends the web process as a crash would, and waits until it is gone. WebKit ends the
    // WebDriver session with it.
    void end_web_process(int pid) {
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (command_name(pid) == kWebProcessName) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the web process lives on";
            std::this_thread::sleep_for(20ms);
        }
    }

    // A new session on the program, and in it the login grid of a fresh page: the owner's tile
    // and the new-profile tile.
    void wait_for_login_grid() {
        reattach();
        wait_across_reload(*web_,
                           "return document.readyState === 'complete' && "
                           "!document.querySelector('aside nav') && "
                           "document.querySelectorAll('.grid > button').length === 2;",
                           30s);
    }

    std::string program_errors() { return read_text(home_.root() / "driver.err"); }
};

TEST_F(PageRecoveryTest, AnEndedWebProcessBringsBackTheLoginScreenWithAWorkingBridge) {
    log_in_as_new_owner(*web_, kOwner, kOwnerPin);
    web_->execute("window.beforeTheEnd = true; return null;");
    const int first = web_process();

    // The page's process gives its large blocks back to the system and collects its scripts
    // fully; so does the one started after the end.
    const std::string threshold = "glibc.malloc.mmap_threshold=1048576";
    EXPECT_NE(environment_value(first, "GLIBC_TUNABLES").value_or("").find(threshold),
              std::string::npos);
    EXPECT_EQ(environment_value(first, "JSC_useGenerationalGC"), "0");

    end_web_process(first);
    wait_for_login_grid();
    const int second = web_process();
    EXPECT_NE(second, first);
    EXPECT_NE(environment_value(second, "GLIBC_TUNABLES").value_or("").find(threshold),
              std::string::npos);
    EXPECT_EQ(environment_value(second, "JSC_useGenerationalGC"), "0");
    EXPECT_TRUE(web_->execute("return window.beforeTheEnd === undefined;").get<bool>())
        << "the old document is still shown";
    EXPECT_NE(program_errors().find("the page's web process crashed; loading the page again"),
              std::string::npos)
        << program_errors();

    // The new document has the bridge with the run's key: commands answer, the login works.
    const Json users = must(*web_, "get_users");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["name"], kOwner);
    log_in(*web_, kOwner, kOwnerPin);
    shot("-after-reload");
}

TEST_F(PageRecoveryTest, AWebProcessThatKeepsEndingEndsInAMessage) {
    must(*web_, "create_user",
         {{"name", kOwner}, {"pin", kOwnerPin}, {"role", "admin"}, {"avatarUrl", nullptr}});
    // Three ends within the minute are reloaded.
    for (int end = 1; end <= 3; ++end) {
        end_web_process(web_process());
        wait_for_login_grid();
    }
    for (const std::string& title : window_titles(shared_display())) {
        EXPECT_NE(title, kFailureTitle) << "the message came too early";
    }

    // The fourth is not: the message shows instead.
    end_web_process(web_process());
    EXPECT_TRUE(wait_for_window(shared_display(), kFailureTitle, 15s)) << "the program said:\n"
                                                                       << program_errors();
    EXPECT_NE(program_errors().find("so the page stays closed"), std::string::npos)
        << program_errors();

    // No page, so no session to take a screenshot with: the display's own picture shows the
    // message over the window.
    web_.reset();
    Process picture(ProcessOptions{
        .argv = {"/usr/bin/import", "-window", "root",
                 (artifacts_dir() / "PageRecoveryTest.message.png").string()},
        .env = {{"DISPLAY", shared_display()}},
        .stdout_file = {},
        .stderr_file = {},
    });
    EXPECT_EQ(picture.wait_for(30s), 0);
}

}  // namespace
}  // namespace e2e
