// The program's own alert and confirm dialog, driven by real keys under the window manager. A
// WebDriver session answers the page's dialogs itself and never shows this one, so the dialog is
// shown here by its own code, over a window of the test's.
#include <optional>

#include "shell/script_dialog.h"
#include "toolkit.h"

namespace e2e {
namespace {

// The labels of the dialog's cancelling and confirming buttons, those it has.
std::vector<std::string> button_labels(GtkWidget* dialog) {
    std::vector<std::string> labels;
    for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        if (button != nullptr) labels.push_back(gtk_button_get_label(GTK_BUTTON(button)));
    }
    return labels;
}

TEST(ScriptDialog, ShowsTheProgramsTitleAndButtonsAndAnswersKeys) {
    ASSERT_TRUE(start_toolkit());
    GtkWidget* parent = show_focused_window("Janela do Teste");
    ASSERT_NE(parent, nullptr);

    struct Case {
        shell::ScriptDialogKind kind;
        std::string key;
        std::vector<std::string> buttons;
        bool confirmed;
    };
    using shell::ScriptDialogKind;
    const std::vector<Case> cases = {
        {ScriptDialogKind::confirm, "Return", {"Cancelar", "Confirmar"}, true},
        {ScriptDialogKind::confirm, "Escape", {"Cancelar", "Confirmar"}, false},
        {ScriptDialogKind::alert, "Return", {"OK"}, true},
        {ScriptDialogKind::alert, "Escape", {"OK"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (c.kind == ScriptDialogKind::confirm ? " on a confirmation"
                                                                   : " on an alert"));
        std::optional<bool> answer;
        GtkWidget* dialog = shell::show_script_dialog(
            GTK_WINDOW(parent), c.kind, "Tem certeza que deseja fechar o caixa de hoje?",
            [&](bool confirmed) { answer = confirmed; });
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Quirovana");
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(parent));
        EXPECT_EQ(button_labels(dialog), c.buttons);
        // The window manager gives the new dialog the focus; the key goes where the user's would,
        // once the user could see the dialog.
        ASSERT_TRUE(run_until([] {
            return focused_window_title(shared_display()) == "Quirovana" &&
                   focused_window_drawn(shared_display());
        }));
        if (c.kind == ScriptDialogKind::confirm && c.key == "Return") {
            save_screen_picture(shared_display(), artifacts_dir() / "ScriptDialog-confirmation.png");
        }
        ASSERT_TRUE(press_key(shared_display(), c.key));
        ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.confirmed);
        EXPECT_TRUE(run_until([] {
            for (const std::string& title : window_titles(shared_display())) {
                if (title == "Quirovana") return false;
            }
            return true;
        }));
    }
    gtk_widget_destroy(parent);
}

}  // namespace
}  // namespace e2e
