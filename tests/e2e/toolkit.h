// The shell's own GTK parts, run inside the test program on the shared display under its window
// manager: where no WebDriver session stands between them and the user's keys.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "fixture.h"
#include "shell/dark_theme.h"
#include "x11.h"

namespace e2e {

// GTK on the shared display with the program's look, once per test program; false when it could
// not start.
inline bool start_toolkit() {
    static const bool started = [] {
        g_setenv("DISPLAY", shared_display().c_str(), TRUE);
        g_setenv("GDK_BACKEND", "x11", TRUE);
        g_setenv("NO_AT_BRIDGE", "1", TRUE);
        // The file chooser keeps its settings; they stay in the test program.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
        if (!gtk_init_check(nullptr, nullptr)) return false;
        shell::use_dark_toolkit_theme();
        return true;
    }();
    return started;
}

// Runs the toolkit's loop until `done` holds or 10 s have passed; every event and idle call
// already due has run when `done` is asked.
inline bool run_until(const std::function<bool()>& done) {
    return poll_until(
        [&] {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            return done();
        },
        10s, 10ms);
}

// A plain 800 x 600 window with this caption, shown and holding the focus (null when the focus
// did not come); the caller destroys it.
inline GtkWidget* show_focused_window(const std::string& title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_widget_show(window);
    const bool focused = run_until([&] { return has_focus(shared_display(), title); }) ||
                         activate_window(shared_display(), title);
    if (focused && run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); })) {
        return window;
    }
    gtk_widget_destroy(window);
    return nullptr;
}

}  // namespace e2e
