#include "shell/script_dialog.h"

#include <memory>

namespace shell {
namespace {

// The page waits for one answer: given at the response, or as a cancel when the dialog goes with
// its window before one.
struct PendingAnswer {
    std::function<void(bool)> answer;
    bool confirmed = false;
};

void respond(GtkDialog* dialog, gint response, gpointer data) {
    static_cast<PendingAnswer*>(data)->confirmed = response == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void answer_once_gone(GtkWidget* dialog, gpointer data) {
    std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);
    pending->answer(pending->confirmed);
}

}  // namespace

GtkWidget* show_script_dialog(GtkWindow* parent, ScriptDialogKind kind, const std::string& text,
                              std::function<void(bool)> answer) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        kind == ScriptDialogKind::confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kScriptDialogTitle);
    if (kind == ScriptDialogKind::confirm) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), kCancelLabel, GTK_RESPONSE_CANCEL);
    }
    GtkWidget* confirm = gtk_dialog_add_button(
        GTK_DIALOG(dialog), kind == ScriptDialogKind::confirm ? kConfirmLabel : kAlertLabel,
        GTK_RESPONSE_ACCEPT);
    // Return presses the confirming button wherever the focus is in the dialog; Escape is the
    // dialog's own "close", which answers GTK_RESPONSE_DELETE_EVENT.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_widget_grab_focus(confirm);
    auto* pending = new PendingAnswer{std::move(answer)};
    g_signal_connect(dialog, "response", G_CALLBACK(respond), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(answer_once_gone), pending);
    gtk_widget_show(dialog);
    return dialog;
}

}  // namespace shell
