// A person's hand on the program under a window manager: choosing from a list, the date picker and
// the right-click menu keep the user where they are (only another application's window sends them
// back to the dashboard), and an open form follows the dialog convention of the desktop.
#include "fixture.h"
#include "page_steps.h"
#include "x11.h"

namespace e2e {
namespace {

// The view shown in the main area.
Json shown_view(WebDriver& web) {
    return web.execute(
        "const v = document.querySelector('main [data-view]'); return v ? v.dataset.view : null;");
}

class DesktopPopupsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
        log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    }

    // Opens the select with a click; its list shows outside the window.
    void open_list(const std::string& select) {
        click_element(*web_, web_->find(select));
        ASSERT_TRUE(poll_until([] { return !popup_windows(shared_display()).empty(); }, 5s))
            << "no list opened for " << select;
    }

    // Waits until the program's lists and menus have closed.
    void wait_for_popups_closed() {
        ASSERT_TRUE(poll_until([] { return popup_windows(shared_display()).empty(); }, 5s));
    }
};

// Each way of choosing from a list (click on the option, keys in the open list) leaves the form
// open with the chosen value and the view where it was.
TEST_F(DesktopPopupsTest, ChoosingFromAListKeepsTheFormOpen) {
    struct Case {
        std::string view, view_key, opener, select, value;
        bool by_click;  // else Down and Return in the open list
    };
    const std::vector<Case> cases = {
        {"Gerenciar Equipe", "team", "Novo Profissional", "[role=dialog] select", "admin", true},
        {"Fluxo de Caixa", "cash", "Imprimir Relatório", "#report-period", "semana", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        open_view(*web_, c.view, c.view_key);
        click_element(*web_, web_->find_xpath(button(c.opener)));
        web_->wait_for(c.select);
        open_list(c.select);
        save_screen_picture(shared_display(),
                            artifacts_dir() / ("DesktopPopups-open-list-" + c.view_key + ".png"));
        if (c.by_click) {
            // The second option: the list holds two rows of equal height.
            const std::vector<Rect> lists = popup_windows(shared_display());
            const Rect list = lists.back();
            ASSERT_TRUE(click_on_screen(shared_display(), {list.x + 40, list.y + list.height * 3 / 4}));
        } else {
            ASSERT_TRUE(press_key(shared_display(), "Down"));
            ASSERT_TRUE(press_key(shared_display(), "Return"));
        }
        wait_for_popups_closed();
        web_->wait_until("return document.querySelector(arguments[0]).value === arguments[1];", 5s,
                         Json::array({c.select, c.value}));
        // The page has had the focus back for a while: a return to the dashboard would show now.
        web_->execute_async("setTimeout(arguments[arguments.length - 1], 300);");
        EXPECT_EQ(dialog_count(*web_), 1u);
        EXPECT_EQ(shown_view(*web_), c.view_key);
        ASSERT_TRUE(press_key(shared_display(), "Escape"));
        wait_for_dialogs_closed(*web_);
    }
}

// The date field's calendar (a popover inside the window) opens over the form; the first Escape
// closes the calendar alone, the second the form.
TEST_F(DesktopPopupsTest, DatePickerOpensAndClosesInsideTheForm) {
    open_view(*web_, "Fluxo de Caixa", "cash");
    click_element(*web_, web_->find_xpath(button("Imprimir Relatório")));
    web_->wait_for("#report-period");
    choose(*web_, "#report-period", "personalizado");
    click_element(*web_, web_->wait_for("#report-first-day"));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 500);");
    save_screen_picture(shared_display(), artifacts_dir() / "DesktopPopups-date-picker.png");
    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 300);");
    EXPECT_EQ(dialog_count(*web_), 1u) << "Escape reached the form, not the calendar";
    EXPECT_EQ(shown_view(*web_), "cash");
    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    wait_for_dialogs_closed(*web_);
    EXPECT_EQ(shown_view(*web_), "cash");
}

// Another application's window, then back: the dashboard, as the foreground rule says.
TEST_F(DesktopPopupsTest, ReturnFromAnotherApplicationShowsTheDashboard) {
    open_view(*web_, "Clientes & Galeria", "clients");
    ASSERT_TRUE(activate_other_application(shared_display()));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 300);");
    EXPECT_EQ(shown_view(*web_), "clients");
    ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
    wait_for_current_entry(*web_, "Painel Geral");
}

// A right click shows no browser menu; in a text field, only the editing entries.
TEST_F(DesktopPopupsTest, RightClickShowsOnlyEditingEntriesInTextFields) {
    open_view(*web_, "Gerenciar Equipe", "team");
    right_click_in_window(shared_display(), kWindowTitle, 700, 300);
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 500);");
    EXPECT_TRUE(popup_windows(shared_display()).empty()) << "a menu opened outside a text field";

    click_element(*web_, web_->find_xpath(button("Novo Profissional")));
    const std::string name = web_->wait_for("#team-name");
    click_element(*web_, name, MouseButton::right);
    ASSERT_TRUE(poll_until([] { return !popup_windows(shared_display()).empty(); }, 5s));
    // Four entries of one row each: far shorter than WebKit's own menu for a field.
    const Rect menu = popup_windows(shared_display()).back();
    EXPECT_LT(menu.height, 160) << "the menu holds more than the editing entries";
    save_screen_picture(shared_display(), artifacts_dir() / "DesktopPopups-context-menu.png");
    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    wait_for_popups_closed();
    EXPECT_EQ(dialog_count(*web_), 1u) << "Escape on the menu closed the form too";
    EXPECT_EQ(shown_view(*web_), "team");
}

// An open form: the focus starts in its first field, Tab stays inside, Escape closes it as its
// cross does, and the focus goes back to the button that opened it. The backdrop ignores clicks.
TEST_F(DesktopPopupsTest, FormsFollowTheDialogConvention) {
    open_view(*web_, "Gerenciar Equipe", "team");
    const std::string opener = web_->find_xpath(button("Novo Profissional"));
    click_element(*web_, opener);
    web_->wait_until("return document.activeElement && document.activeElement.id === 'team-name';");
    const size_t controls =
        web_->execute("return [...document.querySelectorAll('[role=dialog] button, "
                      "[role=dialog] input, [role=dialog] select')].filter((e) => !e.disabled)"
                      ".length;")
            .get<size_t>();
    for (size_t i = 0; i < controls + 2; ++i) ASSERT_TRUE(press_key(shared_display(), "Tab"));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 200);");
    EXPECT_TRUE(web_->execute("return document.querySelector('[role=dialog]')"
                              ".contains(document.activeElement);")
                    .get<bool>());

    // A click on the dimmed backdrop, beside the panel, changes nothing.
    ASSERT_TRUE(click_in_window(shared_display(), kWindowTitle, 300, 20));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 200);");
    EXPECT_EQ(dialog_count(*web_), 1u);

    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    wait_for_dialogs_closed(*web_);
    web_->wait_until("return document.activeElement === arguments[0];", 5s,
                     Json::array({element_reference(opener)}));
}

}  // namespace
}  // namespace e2e
