#include "shell/web_view.h"

#include <vector>

#include "config/version.h"
#include "shell/context_menu.h"
#include "shell/script_dialog.h"
#include "shell_core/bridge_script.h"
#include "shell_core/navigation_policy.h"

namespace shell {
namespace {

std::string join_path(const char* base, std::string_view identifier, std::string_view leaf) {
    return take_gstring(g_build_filename(base, std::string(identifier).c_str(),
                                         std::string(leaf).c_str(), nullptr));
}

// The policy's verdict on a navigation WebKit announces; `uri` is set to the address it goes to.
NavigationVerdict judge_action(WebKitNavigationAction* action, bool new_window,
                               std::string_view page_origin, const char*& uri) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return judge_navigation(
        {.uri = uri != nullptr ? uri : "",
         .new_window = new_window,
         .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE},
        page_origin);
}

// A busy day's agenda, profiles and cash forms still grow the web process, and under WebKit's
// default limit (up to 3 GiB) it would reach a gigabyte before releasing anything. Above 180 MiB it
// empties its caches, above 230 MiB it also collects and returns freed memory. No kill threshold:
// the process is never ended for its size.
MemoryPressureSettingsPtr web_process_memory_pressure() {
    MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), 512);
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.35);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.45);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), 10);
    return settings;
}

// One open file chooser: the page's request, answered when the dialog closes.
struct FileChooserRun {
    GObjectPtr<WebKitFileChooserRequest> request;
    GObjectPtr<GtkFileChooserNative> dialog;
};

void finish_file_chooser(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<FileChooserRun> run(static_cast<FileChooserRun*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);
    if (response != GTK_RESPONSE_ACCEPT) {
        webkit_file_chooser_request_cancel(run->request.get());
        return;
    }
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> names;
    for (GSList* item = files; item != nullptr; item = item->next) {
        names.push_back(static_cast<const gchar*>(item->data));
    }
    names.push_back(nullptr);
    if (names.size() > 1) {
        webkit_file_chooser_request_select_files(run->request.get(), names.data());
    } else {
        webkit_file_chooser_request_cancel(run->request.get());
    }
    g_slist_free_full(files, g_free);
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(WebViewOptions options) {
    const config::AppContext& app = *options.context;
    std::unique_ptr<WebView> self(new WebView());
    self->page_origin_ = options.page_origin;
    self->open_external_uri_ = std::move(options.open_external_uri);

    // Browsing data persists between runs, beside (not inside) the app's own files.
    const std::string data_dir =
        join_path(g_get_user_data_dir(), app.identity.identifier, "webview");
    const std::string cache_dir =
        join_path(g_get_user_cache_dir(), app.identity.identifier, "webview");
    auto data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        app.web_view.persistent_data
            ? webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                              "base-cache-directory", cache_dir.c_str(), nullptr)
            : webkit_website_data_manager_new_ephemeral());
    const auto memory_pressure = web_process_memory_pressure();
    self->context_ = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                     "memory-pressure-settings", memory_pressure.get(), nullptr)));
    if (!self->context_) return Error{"the web view's context could not be created"};
    // The page's files and photos come from our own scheme, read from memory or disk at once: a
    // cache of what the page has shown would only keep a second copy of each photo in the web
    // process.
    webkit_web_context_set_cache_model(self->context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    self->scheme_.table = &app.assets;
    self->scheme_.content_security_policy = app.web_view.content_security_policy;
    register_page_scheme(self->context_.get(), kAssetScheme, &self->scheme_);

    if (options.automation) {
        webkit_web_context_set_automation_allowed(self->context_.get(), TRUE);
        g_signal_connect(self->context_.get(), "automation-started",
                         G_CALLBACK(handle_automation_started), self.get());
    }

    self->content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // URL patterns name no port: "http://localhost:1420" is matched as "http://localhost".
    std::string allowed = options.page_origin;
    if (const size_t colon = allowed.rfind(':'); colon > allowed.find("://") + 2) {
        allowed.erase(colon);
    }
    allowed += "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    const auto script = UserScriptPtr::adopt(
        webkit_user_script_new(options.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(self->content_.get(), script.get());
    const std::string handler_name(kMessageHandlerName);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        self->content_.get(), handler_name.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler_name;
    g_signal_connect(self->content_.get(), signal.c_str(), G_CALLBACK(handle_message), self.get());

    // Without the user's click, WebKit's own popup blocker stops window.open before the policy
    // below sees it.
    const auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
        "enable-javascript", app.web_view.scripts_enabled,
        "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE,
        "zoom-text-only", FALSE,
        // Painted on the processor, redrawing only what changed. The shop's machines often have no
        // graphics acceleration (or run over a remote desktop): there the compositor redraws the
        // whole window for any change, a blinking dot or a pressed key, at 40 ms to 120 ms a frame.
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr));

    auto* widget =
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self->context_.get(),
                     "user-content-manager", self->content_.get(), "settings", settings.get(),
                     "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr);
    if (widget == nullptr) return Error{"the web view could not be created"};
    // Our own reference, besides the one its container takes once it is added.
    self->view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));

    g_signal_connect(self->view_.get(), "load-changed", G_CALLBACK(handle_load_changed),
                     self.get());
    g_signal_connect(self->view_.get(), "close", G_CALLBACK(handle_close), self.get());
    g_signal_connect(self->view_.get(), "web-process-terminated",
                     G_CALLBACK(handle_web_process_terminated), self.get());
    g_signal_connect(self->view_.get(), "decide-policy", G_CALLBACK(handle_decide_policy),
                     self.get());
    g_signal_connect(self->view_.get(), "create", G_CALLBACK(handle_create), self.get());
    g_signal_connect(self->view_.get(), "run-file-chooser", G_CALLBACK(handle_run_file_chooser),
                     self.get());
    g_signal_connect(self->view_.get(), "context-menu", G_CALLBACK(limit_context_menu), nullptr);
    if (options.program_script_dialogs) {
        g_signal_connect(self->view_.get(), "script-dialog", G_CALLBACK(handle_script_dialog),
                         nullptr);
    }
    return self;
}

WebView::~WebView() {
    if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
    if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void WebView::load(const std::string& uri) {
    webkit_web_view_load_uri(view_.get(), uri.c_str());
}

std::string WebView::uri() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri != nullptr ? uri : "";
}

bool WebView::is_own_origin() const {
    const std::string current = uri();
    return current.size() > page_origin_.size() && is_under_origin(current, page_origin_);
}

void WebView::evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebView::on_message(MessageHandler handler) {
    message_handler_ = std::move(handler);
}

void WebView::on_call_request(std::function<void(WebKitURISchemeRequest*)> handler) {
    scheme_.calls = std::move(handler);
}

void WebView::on_photo_request(std::function<void(WebKitURISchemeRequest*)> handler) {
    scheme_.photos = std::move(handler);
}

void WebView::on_document_committed(std::function<void()> handler) {
    committed_handler_ = std::move(handler);
}

void WebView::on_close_requested(std::function<void()> handler) {
    close_handler_ = std::move(handler);
}

void WebView::on_open_failed(std::function<void(const std::string&)> handler) {
    open_failed_handler_ = std::move(handler);
}

void WebView::on_web_process_terminated(
    std::function<void(WebKitWebProcessTerminationReason)> handler) {
    terminated_handler_ = std::move(handler);
}

gboolean WebView::handle_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (!view->message_handler_) return FALSE;
    view->message_handler_(message, reply);
    return TRUE;
}

void WebView::handle_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (event == WEBKIT_LOAD_COMMITTED && view->committed_handler_) view->committed_handler_();
}

void WebView::handle_close(WebKitWebView*, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (view->close_handler_) view->close_handler_();
}

void WebView::handle_web_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (view->terminated_handler_) view->terminated_handler_(reason);
}

// Every navigation of every frame, and every new-window request (a link with a target,
// window.open), passes here: the page's own documents load; a web address the user opened goes to
// the system's browser; nothing else loads and nothing opens inside the program.
gboolean WebView::handle_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* view = static_cast<WebView*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = nullptr;
    switch (judge_action(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                         view->page_origin_, uri)) {
        case NavigationVerdict::load:
            webkit_policy_decision_use(decision);
            return TRUE;
        case NavigationVerdict::open_in_browser:
            view->open_in_browser(uri);
            break;
        case NavigationVerdict::refuse:
            break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// window.open asks for a new view without a policy decision first: judged as the other new-window
// requests are; no view is ever created.
GtkWidget* WebView::handle_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    const char* uri = nullptr;
    if (judge_action(action, true, view->page_origin_, uri) == NavigationVerdict::open_in_browser) {
        view->open_in_browser(uri);
    }
    return nullptr;
}

// A failure reaches the page too: the user pressed a button and must learn that nothing opened.
void WebView::open_in_browser(const char* uri) const {
    bool opened = false;
    if (open_external_uri_) {
        opened = open_external_uri_(uri);
    } else {
        GErrorHolder error;
        opened = g_app_info_launch_default_for_uri(uri, nullptr, error.out()) != FALSE;
        if (!opened) g_printerr("cannot open %s: %s\n", uri, error.message().c_str());
    }
    if (!opened && open_failed_handler_) open_failed_handler_(uri);
}

// The page's alert and confirm as the program's own dialog; WebKit waits for its answer (the page's
// script stays blocked meanwhile, as the browser's own dialog keeps it). A prompt or a leave-page
// question, which the page never asks, keeps WebKit's default.
gboolean WebView::handle_script_dialog(WebKitWebView* web_view, WebKitScriptDialog* dialog,
                                       gpointer) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
    webkit_script_dialog_ref(dialog);
    show_script_dialog(
        GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
        type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? ScriptDialogKind::confirm : ScriptDialogKind::alert,
        webkit_script_dialog_get_message(dialog), [dialog, type](bool confirmed) {
            if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
            }
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
        });
    return TRUE;
}

// A file field asks for files (<input type=file>): the platform's own chooser, modal to the
// window, filtered by the field's accepted types. WebKit waits for the request's answer.
gboolean WebView::handle_run_file_chooser(WebKitWebView* web_view,
                                          WebKitFileChooserRequest* request, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    auto* run = new FileChooserRun{
        GObjectPtr<WebKitFileChooserRequest>::retain(request),
        GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
            "Selecionar arquivo", parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr)),
    };
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->dialog.get());
    gtk_file_chooser_set_select_multiple(chooser,
                                         webkit_file_chooser_request_get_select_multiple(request));
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
        // The request owns its filter; the chooser takes a reference of its own. Unnamed, GTK
        // would list it as "Untitled filter".
        if (gtk_file_filter_get_name(filter) == nullptr) {
            gtk_file_filter_set_name(filter, "Arquivos compatíveis");
        }
        gtk_file_chooser_add_filter(chooser, filter);
        gtk_file_chooser_set_filter(chooser, filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->dialog.get()), TRUE);
    g_signal_connect(run->dialog.get(), "response", G_CALLBACK(finish_file_chooser), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->dialog.get()));
    return TRUE;
}

void WebView::handle_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
    const auto info = ApplicationInfoPtr::adopt(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "Quirovana");
    webkit_application_info_set_version(info.get(), config::kVersionMajor, config::kVersionMinor,
                                        config::kVersionPatch);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(handle_automation_view), self);
}

WebKitWebView* WebView::handle_automation_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<WebView*>(self)->view_.get();
}

}  // namespace shell
