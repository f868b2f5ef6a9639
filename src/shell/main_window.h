// The top-level GTK window that holds the web view.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/gobject.h"

namespace shell {

class MainWindow {
  public:
    static Result<std::unique_ptr<MainWindow>> create(const config::WindowConfig& window,
                                                      const config::WindowIcon& icon);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* gtk() const { return GTK_WINDOW(window_.get()); }
    const std::string& label() const { return label_; }
    void set_child(GtkWidget* child);
    void show();
    void maximize();
    void close();

    // Called once when the window has been destroyed.
    void on_destroyed(std::function<void()> handler);

    // Tells the user that the page keeps failing, without waiting for it (the loop goes on):
    // "Tentar novamente" calls `retry`, "Fechar o Quirovana" closes the window. One at a time.
    void show_page_failure(std::function<void()> retry);

  private:
    MainWindow(GObjectPtr<GtkWidget> window, std::string label);
    static void handle_destroy(GtkWidget*, gpointer self);
    static void handle_failure_response(GtkDialog* dialog, gint response, gpointer self);

    GObjectPtr<GtkWidget> window_;
    std::string label_;
    std::function<void()> destroyed_handler_;
    std::function<void()> retry_handler_;
    GtkWidget* failure_dialog_ = nullptr;  // destroyed with the window
    bool destroyed_ = false;
};

}  // namespace shell
