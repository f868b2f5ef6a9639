// Carries the page's calls from the web view's message handler to the call router and the
// answers back: on the UI thread at once, or from a worker thread through the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>

#include "shell/call_router.h"
#include "shell/web_view.h"

namespace shell {

class IpcBridge {
  public:
    IpcBridge(WebView& view, const CallRouter& router);
    ~IpcBridge();
    IpcBridge(const IpcBridge&) = delete;
    IpcBridge& operator=(const IpcBridge&) = delete;

  private:
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);

    WebView& view_;
    const CallRouter& router_;
    // Calls with a wrong key stay unanswered; a few are held so their promises never settle.
    std::deque<WebKitScriptMessageReply*> unanswered_;
};

}  // namespace shell
