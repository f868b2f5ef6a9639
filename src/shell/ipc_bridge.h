// Carries the page's calls to the call router and the answers back: small calls as script
// messages, large ones (and large replies) as bodies on the page's own scheme. Answers go on the
// UI thread at once, or from a worker thread through the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>

#include "shell/gobject.h"
#include "shell/web_view.h"
#include "shell_core/call_router.h"
#include "shell_core/scheme_call.h"

namespace shell {

class IpcBridge {
  public:
    IpcBridge(WebView& view, const CallRouter& router);
    ~IpcBridge();
    IpcBridge(const IpcBridge&) = delete;
    IpcBridge& operator=(const IpcBridge&) = delete;

    // The page's document has changed: large replies left for the old one are dropped.
    void forget_document();

  private:
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);
    void handle_request(WebKitURISchemeRequest* request);
    void answer_ticket(WebKitURISchemeRequest* request, const SchemeRequest& in, bool own_origin);
    static void end_without_reply(WebKitURISchemeRequest* request);

    WebView& view_;
    const CallRouter& router_;
    std::shared_ptr<ReplyTickets> tickets_ = std::make_shared<ReplyTickets>();
    // Message calls with a wrong key stay unanswered; a few are held so their promises never
    // settle. They carry no body.
    std::deque<ScriptReplyPtr> unanswered_;
};

}  // namespace shell
