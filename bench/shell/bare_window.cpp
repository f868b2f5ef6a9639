// The yardstick of the shell bench: a bare GTK window with a WebKit view, painted as the program
// paints (on the processor, no compositor), that loads an empty page whose one script asks the
// host one question. The host answers it and, as the program's first command does with its
// database, opens and closes the file named by its argument, so the bench times both alike.
//
// bare_window FILE
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head><body><script>"
    "window.webkit.messageHandlers.probe.postMessage('first');"
    "</script></body></html>";

const char* touched_file = nullptr;

// The page's question: the file is opened and closed, then the answer goes back.
gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                gpointer) {
    const int fd = ::open(touched_file, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "answered");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_window FILE\n");
        return 2;
    }
    touched_file = argv[1];
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bare_window: no display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "probe",
                                                                             nullptr);
    g_signal_connect(content, "script-message-with-reply-received::probe", G_CALLBACK(answer),
                     nullptr);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_main();
    return 0;
}
