// The test's hand on the desktop reaches the program as a user's does: the window manager frames
// and focuses the window, the mouse lands on the element aimed at, typed text arrives whole
// (accents and capitals too), and the focus moves to another application and back.
#include "fixture.h"
#include "page_steps.h"
#include "x11.h"

namespace e2e {
namespace {

class DesktopInputTest : public AppTest {};

TEST_F(DesktopInputTest, MouseAndKeyboardReachTheFirstProfileForm) {
    // The window manager runs, and the program's window is framed, on the screen and focused.
    ASSERT_TRUE(window_manager_running(shared_display()));
    ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
    const auto rect = window_rect(shared_display(), kWindowTitle);
    ASSERT_TRUE(rect.has_value());
    EXPECT_GT(rect->width, 1000);
    EXPECT_GT(rect->height, 600);
    EXPECT_EQ(web_->execute("return [window.innerWidth, window.innerHeight];"),
              Json::array({rect->width, rect->height}));

    // The first start opens the owner's form; a click puts the caret in its name field.
    const std::string name = web_->wait_for("#new-profile-name");
    click_element(*web_, name);
    web_->wait_until("return document.activeElement && document.activeElement.id === "
                     "'new-profile-name';");
    ASSERT_TRUE(type_text(shared_display(), "Conceição Dias"));
    web_->wait_until("return document.querySelector('#new-profile-name').value === arguments[0];",
                     5s, Json::array({"Conceição Dias"}));

    // Tab moves on to the PIN; Shift+Tab goes back (selecting the name); End and BackSpace erase
    // its last letter.
    ASSERT_TRUE(press_key(shared_display(), "Tab"));
    ASSERT_TRUE(type_text(shared_display(), "2468"));
    web_->wait_until("return document.querySelector('#new-profile-pin').value === '2468';");
    ASSERT_TRUE(press_key(shared_display(), "Tab", {"Shift_L"}));
    ASSERT_TRUE(press_key(shared_display(), "End"));
    ASSERT_TRUE(press_key(shared_display(), "BackSpace"));
    web_->wait_until("return document.querySelector('#new-profile-name').value === arguments[0];",
                     5s, Json::array({"Conceição Dia"}));

    // Another application takes the focus, and the user comes back.
    ASSERT_TRUE(activate_other_application(shared_display()));
    EXPECT_FALSE(has_focus(shared_display(), kWindowTitle));
    web_->wait_until("return !document.hasFocus();");
    ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
    web_->wait_until("return document.hasFocus();");
    shot("-typed");
}

}  // namespace
}  // namespace e2e
