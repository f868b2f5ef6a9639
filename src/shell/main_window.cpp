/*
 * Builds a top-level GTK window from the configuration and keeps its owner in step with a widget
 * that GTK can destroy on its own. `create` sets the window up and wraps it in an object whose
 * constructor connects the destroy signal. When that signal comes, `handle_destroy` sets
 * destroyed_, which turns later close, maximize and page failure calls into no-ops, then runs the
 * registered handler. The failure dialog's answer arrives later in `handle_failure_response`,
 * which retries or closes the window.
 */
#include "shell/main_window.h"

#include "shell/gobject.h"

namespace shell {
namespace {

constexpr const char* kPageFailureTitle = "Quirovana - A tela parou de funcionar";
constexpr const char* kPageFailureText = "A tela do Quirovana parou de funcionar.";
constexpr const char* kPageFailureDetail =
    "Ela foi reaberta várias vezes seguidas e parou de novo. Seus dados estão salvos no "
    "computador. Tente novamente ou feche o programa e abra-o outra vez.";

}  // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(const config::WindowConfig& config,
                                                       const config::WindowIcon& icon) {
    // GTK owns top-level windows; keep our own reference until we are done with it.
    auto window = GObjectPtr<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (!window) return Error{"the window could not be created"};
    GtkWindow* gtk_window = GTK_WINDOW(window.get());
    const std::string title(config.title);
    gtk_window_set_title(gtk_window, title.c_str());
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    gtk_window_set_resizable(gtk_window, config.resizable);
    gtk_window_set_decorated(gtk_window, config.decorated);
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_accept_focus(gtk_window, TRUE);
    gtk_window_set_focus_on_map(gtk_window, config.focused);
    if (config.maximized) gtk_window_maximize(gtk_window);
    if (config.fullscreen) gtk_window_fullscreen(gtk_window);

    // The pixels must be 8-bit RGBA without row padding: a 32 by 32 icon needs exactly 4096 bytes,
    // and one of another size is skipped. The pixbuf points at icon.rgba without copying it, so
    // those bytes must outlive the window's use of the icon.
    if (icon.width > 0 && icon.rgba.size() == static_cast<size_t>(icon.width * icon.height * 4)) {
        auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                     icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_icon(gtk_window, pixbuf.get());
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<MainWindow>(
        new MainWindow(std::move(window), std::string(config.label)));
}

MainWindow::MainWindow(GObjectPtr<GtkWidget> window, std::string label)
    : window_(std::move(window)), label_(std::move(label)) {
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(handle_destroy), this);
}

MainWindow::~MainWindow() {
    // Disconnecting comes before the destroy below, which would otherwise call `handle_destroy` on
    // an object being torn down. The handler given to `on_destroyed` therefore does not run when
    // the destructor itself ends the window.
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    if (failure_dialog_ != nullptr) g_signal_handlers_disconnect_by_data(failure_dialog_, this);
    if (!destroyed_) gtk_widget_destroy(window_.get());
}

void MainWindow::set_child(GtkWidget* child) {
    gtk_container_add(GTK_CONTAINER(window_.get()), child);
}

void MainWindow::show() {
    gtk_widget_show_all(window_.get());
}

void MainWindow::maximize() {
    if (!destroyed_) gtk_window_maximize(GTK_WINDOW(window_.get()));
}

void MainWindow::close() {
    // Asks for the close as the window frame's button does; destroyed_ changes only once the
    // destroy signal arrives.
    if (!destroyed_) gtk_window_close(GTK_WINDOW(window_.get()));
}

void MainWindow::on_destroyed(std::function<void()> handler) {
    destroyed_handler_ = std::move(handler);
}

void MainWindow::show_page_failure(std::function<void()> retry) {
    // While a dialog is already up, the new `retry` is dropped and the first one stays in force.
    if (destroyed_ || failure_dialog_ != nullptr) return;
    retry_handler_ = std::move(retry);
    failure_dialog_ =
        gtk_message_dialog_new(GTK_WINDOW(window_.get()),
                               GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", kPageFailureText);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(failure_dialog_), "%s",
                                             kPageFailureDetail);
    gtk_window_set_title(GTK_WINDOW(failure_dialog_), kPageFailureTitle);
    gtk_dialog_add_buttons(GTK_DIALOG(failure_dialog_), "Fechar o Quirovana", GTK_RESPONSE_CLOSE,
                           "Tentar novamente", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(failure_dialog_), GTK_RESPONSE_ACCEPT);
    g_signal_connect(failure_dialog_, "response", G_CALLBACK(handle_failure_response), this);
    gtk_widget_show(failure_dialog_);
}

// Closing the dialog by its frame counts as closing the program: the page would only fail again.
void MainWindow::handle_failure_response(GtkDialog* dialog, gint response, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    // Cleared before the retry runs, so that a retry which fails at once can open a new dialog.
    window->failure_dialog_ = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response == GTK_RESPONSE_ACCEPT) {
        // The handler is moved into a local first, because running it may lead back to
        // `show_page_failure`, which assigns retry_handler_ while the old one is still executing.
        if (auto retry = std::move(window->retry_handler_)) retry();
    } else {
        window->close();
    }
}

void MainWindow::handle_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    // Set before the handler runs, so a call to `close` or `maximize` from inside it does nothing.
    window->destroyed_ = true;
    // The dialog goes with its parent.
    if (window->failure_dialog_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window->failure_dialog_, window);
        window->failure_dialog_ = nullptr;
    }
    if (window->destroyed_handler_) window->destroyed_handler_();
}

}  // namespace shell
