// Whether the program holds the focus, as the shell tells the page, with the toolkit's own dialogs
// under the window manager and the real keys: a dialog the program shows over its window hands
// the focus back without a word, another application's window takes it and gives it back. The
// print dialog and the file field's chooser are shown here because WebKit shows neither under a
// WebDriver session.
#include <gtk/gtkunixprint.h>

#include "shell/program_focus.h"
#include "shell/script_dialog.h"
#include "toolkit.h"

namespace e2e {
namespace {

constexpr const char* kProgramWindow = "Janela do Programa";

// Shows a toolkit dialog, modal over `parent`, that goes when answered.
using DialogOpener = std::function<GtkWidget*(GtkWindow* parent)>;

GtkWidget* shown_until_answered(GtkWidget* dialog) {
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
    return dialog;
}

TEST(ProgramFocus, TheProgramsDialogsAreNoReturnAnotherApplicationIs) {
    ASSERT_TRUE(start_toolkit());
    std::vector<bool> reports;
    shell::ProgramFocus focus([&](bool focused) { reports.push_back(focused); });
    GtkWidget* window = show_focused_window(kProgramWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(run_until([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool>{true}) << "the start is the one return";
    reports.clear();

    struct Case {
        std::string name;
        DialogOpener open;
    };
    const std::vector<Case> cases = {
        {"print dialog",
         [](GtkWindow* parent) {
             return shown_until_answered(gtk_print_unix_dialog_new("Imprimir", parent));
         }},
        {"file chooser",
         [](GtkWindow* parent) {
             return shown_until_answered(gtk_file_chooser_dialog_new(
                 "Selecionar arquivo", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "Cancelar",
                 GTK_RESPONSE_CANCEL, "Abrir", GTK_RESPONSE_ACCEPT, nullptr));
         }},
        {"confirmation",
         [](GtkWindow* parent) {
             return shell::show_script_dialog(parent, shell::ScriptDialogKind::confirm,
                                              "Tem certeza que deseja remover este profissional?",
                                              [](bool) {});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtkWidget* dialog = c.open(GTK_WINDOW(window));
        bool gone = false;
        g_signal_connect_swapped(dialog, "destroy", G_CALLBACK(+[](bool* flag) { *flag = true; }),
                                 &gone);
        ASSERT_TRUE(run_until([] {
            return has_focus(shared_display(), kProgramWindow) &&
                   focused_window_title(shared_display()) != kProgramWindow &&
                   focused_window_drawn(shared_display());
        })) << "the dialog did not take the focus";
        ASSERT_TRUE(press_key(shared_display(), "Escape"));
        ASSERT_TRUE(run_until([&] {
            return gone && gtk_window_is_active(GTK_WINDOW(window)) &&
                   focused_window_title(shared_display()) == kProgramWindow;
        })) << "Escape did not close the dialog";
        EXPECT_EQ(reports, std::vector<bool>{}) << "the dialog counted as another application";
    }

    // The user goes to another application and comes back: the page hears both.
    ASSERT_TRUE(activate_other_application(shared_display()));
    EXPECT_TRUE(run_until([&] { return reports == std::vector<bool>{false}; }));
    ASSERT_TRUE(activate_window(shared_display(), kProgramWindow));
    EXPECT_TRUE(run_until([&] { return reports == std::vector<bool>{false, true}; }));
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace e2e
