// A person's hand on the program under a window manager, at the size of a shop laptop: choosing
// from a list, the date picker, the right-click menu and the program's own dialogs keep the user
// where they are (only another application's window sends them back to the dashboard), the
// program's alert and confirm answer the page, and an open form follows the dialog convention of
// the desktop.
#include <algorithm>
#include <cstdlib>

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
        web_->set_window_size(1366, 768);
        web_->wait_until("return innerWidth === 1366 && innerHeight === 768;");
        ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
        owner_id_ = log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    }

    // The desktop's own dialogs show, as for a user: the file and folder choosers, the print
    // dialog and the program's alert and confirm, none answered by the test build.
    std::map<std::string, std::string> program_environment() const override {
        std::map<std::string, std::string> env = AppTest::program_environment();
        env.erase("QUIROVANA_E2E_DIALOG_QUEUE");
        env.erase("QUIROVANA_E2E_PRINT_PDF");
        env["QUIROVANA_E2E_PROGRAM_SCRIPT_DIALOGS"] = "1";
        return env;
    }

    // Waits until a dialog of the program's own, over its window, holds the focus and shows its
    // content; gives its X window. While the page waits for an alert or a confirm its scripts
    // stand still, so only the X server is asked.
    unsigned long wait_for_own_dialog(const std::string& title = "") {
        unsigned long dialog = 0;
        const bool shown = poll_until(
            [&] {
                const std::string focused = focused_window_title(shared_display());
                if (focused == kWindowTitle || !has_focus(shared_display(), kWindowTitle)) {
                    return false;
                }
                if (!title.empty() && focused != title) return false;
                dialog = focused_window(shared_display());
                return focused_window_drawn(shared_display());
            },
            15s);
        EXPECT_TRUE(shown) << "no dialog of the program's own took the focus: "
                           << focused_window_title(shared_display());
        return shown ? dialog : 0;
    }

    // Waits until the program's window itself has the focus back, and the page long enough for a
    // return to the dashboard to show.
    void wait_for_focus_back() {
        ASSERT_TRUE(poll_until(
            [] { return focused_window_title(shared_display()) == kWindowTitle; }, 10s));
        web_->wait_until("return document.hasFocus();");
        web_->execute_async("setTimeout(arguments[arguments.length - 1], 300);");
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

    std::string owner_id_;
};

// Every form with a list, each list chosen from as a user does: opened with the mouse, then a
// click on the option or the arrow keys and Return in the open list. The form stays open with the
// chosen value and the view where it was.
TEST_F(DesktopPopupsTest, ChoosingFromAListKeepsTheFormOpen) {
    const std::string barber = create_profile(*web_, "Tarso Quel", "1357", "barber")["id"];
    const std::string client =
        must(*web_, "create_client", {{"name", "Vusco Dantas"}, {"phone", "11 98888-7777"}})["id"];
    must(*web_, "create_appointment", {{"clientId", client},
                                       {"userId", owner_id_},
                                       {"serviceId", "s1"},
                                       {"startTime", today(*web_) + " 10:00"},
                                       {"duration", 30},
                                       {"notes", nullptr}});
    const std::string pending_appointment = "//*[@data-appointment and @data-status='pending']";

    struct Case {
        std::string list;  // the list's id
        std::string view, view_key;
        std::string opener;  // the XPath of what opens the form
        std::string value;   // the option chosen
        bool by_click;       // else arrow keys and Return in the open list
    };
    const std::vector<Case> cases = {
        {"team-role", "Gerenciar Equipe", "team", button("Novo Profissional"), "admin", true},
        {"report-professional", "Fluxo de Caixa", "cash", button("Imprimir Relatório"), barber,
         true},
        {"report-period", "Fluxo de Caixa", "cash", button("Imprimir Relatório"), "semana", false},
        {"booking-client", "Agenda", "agenda", button("Novo Agendamento"), client, true},
        {"booking-professional", "Agenda", "agenda", button("Novo Agendamento"), barber, false},
        {"booking-service", "Agenda", "agenda", button("Novo Agendamento"), "s2", true},
        // The day's 45 start times run past the screen's edge: the keys reach a later one.
        {"booking-slot", "Agenda", "agenda", button("Novo Agendamento"), "10:30", false},
        {"finish-professional", "Agenda", "agenda", pending_appointment, barber, true},
        {"finish-payment", "Agenda", "agenda", pending_appointment, "credit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " (" + c.value + (c.by_click ? ") by a click" : ") by the keys"));
        const std::string select = "#" + c.list;
        open_view(*web_, c.view, c.view_key);
        click_element(*web_, web_->wait_for_xpath(c.opener));
        web_->wait_for(select);
        // The list's options as the open list shows them (the client list fills in as it opens).
        open_list(select);
        const Json options = web_->execute(
            "const s = document.querySelector(arguments[0]);"
            "return {values: [...s.options].map((o) => o.value), current: s.selectedIndex};",
            Json::array({select}));
        const std::vector<std::string> values = options["values"];
        const auto at = std::find(values.begin(), values.end(), c.value);
        ASSERT_NE(at, values.end()) << "no option " << c.value;
        const int target = static_cast<int>(at - values.begin());
        ASSERT_NE(target, options["current"].get<int>()) << "the option is already chosen";
        save_screen_picture(shared_display(),
                            artifacts_dir() / ("DesktopPopups-open-list-" + c.list + ".png"));
        if (c.by_click) {
            // The list's rows are of one height, and the whole list is on the screen: the middle of
            // the target's row.
            const Rect list = popup_windows(shared_display()).back();
            const int rows = static_cast<int>(values.size());
            ASSERT_TRUE(click_on_screen(
                shared_display(),
                {list.x + list.width / 2, list.y + list.height * (2 * target + 1) / (2 * rows)}));
        } else {
            const int steps = target - options["current"].get<int>();
            for (int i = 0; i < std::abs(steps); ++i) {
                ASSERT_TRUE(press_key(shared_display(), steps > 0 ? "Down" : "Up"));
            }
            ASSERT_TRUE(press_key(shared_display(), "Return"));
        }
        wait_for_popups_closed();
        web_->wait_until("return document.querySelector(arguments[0]).value === arguments[1];", 5s,
                         Json::array({select, c.value}));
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

// The automatic backup's folder chooser and its restore confirmation take the focus from the
// window and hand it back: no return to the foreground, so the user stays in the settings. (Under
// a WebDriver session WebKit neither prints nor asks for files: program_focus_test shows those
// dialogs.)
TEST_F(DesktopPopupsTest, TheProgramsOwnDialogsAreNoReturnToTheForeground) {
    struct Case {
        std::string name, opener;  // the XPath of the button that shows the dialog
        std::string title;         // the dialog's caption, when the program sets one
    };
    const std::vector<Case> cases = {
        {"folder-chooser", button("Escolher pasta"), ""},
        {"restore-confirmation", "//button[starts-with(@aria-label, 'Restaurar o backup de')]",
         "Quirovana"},
    };
    open_view(*web_, "Configurações & Backup", "settings");
    // The first start's automatic backup, which the panel offers back.
    web_->wait_for_xpath(cases[1].opener, 30s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click_element(*web_, web_->wait_for_xpath(c.opener));
        ASSERT_NE(wait_for_own_dialog(c.title), 0u);
        save_screen_picture(shared_display(), artifacts_dir() / ("DesktopPopups-" + c.name + ".png"));
        ASSERT_TRUE(press_key(shared_display(), "Escape"));
        wait_for_focus_back();
        EXPECT_EQ(shown_view(*web_), "settings");
    }
}

// The closing of the register as the user answers it with the keys: Escape keeps the register
// open; Return closes it, and the balance shows in an alert of the program's own.
TEST_F(DesktopPopupsTest, TheProgramsConfirmationAndAlertAnswerThePage) {
    must(*web_, "open_cash_register", {{"openedBy", owner_id_}, {"initialAmount", 100}});
    open_view(*web_, "Fluxo de Caixa", "cash");
    const auto register_open = [&] { return !must(*web_, "get_cash_status").is_null(); };

    click_element(*web_, web_->wait_for_xpath(button("Fechar Caixa")));
    ASSERT_NE(wait_for_own_dialog("Quirovana"), 0u);
    save_screen_picture(shared_display(), artifacts_dir() / "DesktopPopups-confirmation.png");
    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    wait_for_focus_back();
    EXPECT_TRUE(register_open()) << "Escape closed the register";
    EXPECT_EQ(shown_view(*web_), "cash");

    click_element(*web_, web_->wait_for_xpath(button("Fechar Caixa")));
    const unsigned long confirmation = wait_for_own_dialog("Quirovana");
    ASSERT_NE(confirmation, 0u);
    ASSERT_TRUE(press_key(shared_display(), "Return"));
    ASSERT_TRUE(poll_until(
        [&] {
            const unsigned long shown = focused_window(shared_display());
            return shown != 0 && shown != confirmation &&
                   focused_window_title(shared_display()) == "Quirovana";
        },
        15s))
        << "no alert with the balance";
    ASSERT_NE(wait_for_own_dialog("Quirovana"), 0u);
    save_screen_picture(shared_display(), artifacts_dir() / "DesktopPopups-alert.png");
    ASSERT_TRUE(press_key(shared_display(), "Return"));
    wait_for_focus_back();
    EXPECT_FALSE(register_open());
    EXPECT_EQ(shown_view(*web_), "cash");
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
    const Rect panel = element_rect(*web_, web_->find("[role=dialog]"));
    ASSERT_GT(panel.x, 10);
    ASSERT_TRUE(click_in_window(shared_display(), kWindowTitle, panel.x - 10, panel.centre().y));
    web_->execute_async("setTimeout(arguments[arguments.length - 1], 200);");
    EXPECT_EQ(dialog_count(*web_), 1u);

    ASSERT_TRUE(press_key(shared_display(), "Escape"));
    wait_for_dialogs_closed(*web_);
    web_->wait_until("return document.activeElement === arguments[0];", 5s,
                     Json::array({element_reference(opener)}));
}

}  // namespace
}  // namespace e2e
