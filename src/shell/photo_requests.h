// Serves the page's loads of stored photos on its own scheme. Each request passes the same checks
// as a call (the run's key, the page's origin) and names one photo of the media folder by its
// stored file name; the file is read on a worker thread and the request answered on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>

#include "app/state_registry.h"
#include "shell/gobject.h"
#include "shell/web_view.h"
#include "shell_core/call_router.h"

namespace shell {

class PhotoRequests {
  public:
    PhotoRequests(WebView& view, const CallRouter& router, const app::StateRegistry& states);
    ~PhotoRequests();
    PhotoRequests(const PhotoRequests&) = delete;
    PhotoRequests& operator=(const PhotoRequests&) = delete;

  private:
    void handle(WebKitURISchemeRequest* request);

    WebView& view_;
    const CallRouter& router_;
    const app::StateRegistry& states_;
    // Requests with a wrong key stay unanswered, as calls with one do; a few are held.
    std::deque<GObjectPtr<WebKitURISchemeRequest>> unanswered_;
};

}  // namespace shell
