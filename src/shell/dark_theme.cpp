/*
 * Makes GTK's default settings prefer the theme's dark variant.
 */
#include "shell/dark_theme.h"

#include <gtk/gtk.h>

namespace shell {

void use_dark_toolkit_theme() {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

}  // namespace shell
