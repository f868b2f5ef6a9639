// The window's web view: its context (persistent data under the XDG folders), settings, the
// page's scheme, the injected bridge, the navigation policy and the web view's own dialogs.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/asset_scheme.h"
#include "shell/gobject.h"

namespace shell {

// The scheme the page is served from, and its origin.
inline constexpr std::string_view kAssetScheme = "quirovana";
inline constexpr std::string_view kAssetOrigin = "quirovana://localhost";

struct WebViewOptions {
    const config::AppContext* context = nullptr;
    std::string bridge_script;  // injected at document start into pages of `page_origin`
    std::string page_origin;
    bool automation = false;
    // The page's alert and confirm as the program's own dialog; else WebKit's, which an automation
    // session answers itself.
    bool program_script_dialogs = true;
    // Where the web addresses the user opens go instead of the system's browser (test builds
    // only); unset, the system's browser opens them. False when the address could not be handed on.
    std::function<bool(const std::string&)> open_external_uri;
};

class WebView {
  public:
    using MessageHandler = std::function<void(JSCValue* message, WebKitScriptMessageReply* reply)>;

    static Result<std::unique_ptr<WebView>> create(WebViewOptions options);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    WebKitWebView* web_view() const { return view_.get(); }
    void load(const std::string& uri);
    // The address of the document currently shown.
    std::string uri() const;
    const std::string& page_origin() const { return page_origin_; }
    bool is_own_origin() const;
    void evaluate(const std::string& script);

    // Calls posted by the bridge; `reply` belongs to the signal, ref it to answer later.
    void on_message(MessageHandler handler);
    // Calls sent by the bridge as POST requests on the page's scheme; ref `request` to answer
    // later.
    void on_call_request(std::function<void(WebKitURISchemeRequest*)> handler);
    // Requests for stored photos on the page's scheme; ref `request` to answer later.
    void on_photo_request(std::function<void(WebKitURISchemeRequest*)> handler);
    // A new document has been committed (the old one's callbacks are gone).
    void on_document_committed(std::function<void()> handler);
    // The page (or an automation session) asked to close the view.
    void on_close_requested(std::function<void()> handler);
    // A web address the user opened could not be handed to the system's browser.
    void on_open_failed(std::function<void(const std::string& uri)> handler);
    // The web process ended (crashed, over its memory limit, or on request); the view stays
    // blank until a page is loaded again.
    void on_web_process_terminated(std::function<void(WebKitWebProcessTerminationReason)> handler);

  private:
    WebView() = default;
    static gboolean handle_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                   gpointer self);
    static void handle_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void handle_close(WebKitWebView*, gpointer self);
    static void handle_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                              gpointer self);
    static gboolean handle_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                         WebKitPolicyDecisionType, gpointer self);
    static GtkWidget* handle_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    void open_in_browser(const char* uri) const;
    static gboolean handle_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static gboolean handle_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*,
                                            gpointer self);
    static void handle_automation_started(WebKitWebContext*, WebKitAutomationSession*,
                                          gpointer self);
    static WebKitWebView* handle_automation_view(WebKitAutomationSession*, gpointer self);

    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    PageScheme scheme_;
    std::string page_origin_;
    std::function<bool(const std::string&)> open_external_uri_;
    std::function<void(const std::string&)> open_failed_handler_;
    MessageHandler message_handler_;
    std::function<void()> committed_handler_;
    std::function<void()> close_handler_;
    std::function<void(WebKitWebProcessTerminationReason)> terminated_handler_;
};

}  // namespace shell
