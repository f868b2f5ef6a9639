#include "shell/main_window.h"

#include "shell/gobject.h"

namespace shell {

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

    if (icon.width > 0 && icon.rgba.size() == static_cast<size_t>(icon.width * icon.height * 4)) {
        auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                     icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_icon(gtk_window, pixbuf.get());
    }
    return std::unique_ptr<MainWindow>(
        new MainWindow(std::move(window), std::string(config.label)));
}

MainWindow::MainWindow(GObjectPtr<GtkWidget> window, std::string label)
    : window_(std::move(window)), label_(std::move(label)) {
    g_signal_connect(window_.get(), "notify::is-active", G_CALLBACK(handle_active), this);
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(handle_destroy), this);
}

MainWindow::~MainWindow() {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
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
    if (!destroyed_) gtk_window_close(GTK_WINDOW(window_.get()));
}

void MainWindow::on_focus_changed(std::function<void(bool)> handler) {
    focus_handler_ = std::move(handler);
}

void MainWindow::on_destroyed(std::function<void()> handler) {
    destroyed_handler_ = std::move(handler);
}

void MainWindow::handle_active(GObject*, GParamSpec*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    if (window->focus_handler_) {
        window->focus_handler_(gtk_window_is_active(GTK_WINDOW(window->window_.get())));
    }
}

void MainWindow::handle_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->destroyed_ = true;
    if (window->destroyed_handler_) window->destroyed_handler_();
}

}  // namespace shell
