/*
 * Answers the web view's requests for stored photos, from the admission check to the finished
 * response. `handle` reads the path, origin and key on the UI thread, refuses what does not pass,
 * and starts the file read with a callback that shares ownership of a PendingPhoto. The callback
 * passes the result to `finish_on_ui_thread`, which sends either the picture or a JSON failure
 * from the default main context. That shared PendingPhoto keeps the request alive between the two
 * threads.
 */
#include "shell/photo_requests.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/clients.h"
#include "config/photo_address.h"
#include "host/call.h"
#include "host/command_table.h"
#include "host/stored_photos.h"
#include "shell/asset_scheme.h"
#include "shell_core/photo_address.h"
#include "shell_core/scheme_call.h"

namespace shell {
namespace {

constexpr size_t kMaxUnanswered = 64;
constexpr int kNotFoundStatus = 404;
constexpr const char* kJson = "application/json; charset=utf-8";
// Whatever a stored photo's file holds, it is sent as the WebP picture it is stored as.
constexpr const char* kPhotoType = "image/webp";

static_assert(config::kPhotoAddressPrefix.starts_with(kAssetOrigin),
              "photos are addressed on the page's own scheme");
// Together with the check above, this stops the build if the address given out for photos and the
// path on the scheme drift apart.
static_assert(config::kPhotoAddressPrefix.substr(kAssetOrigin.size()) == config::kPhotoPath);

// An absent header gives nullopt, which stays distinct from a header that is present but empty.
std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// One photo request waiting for its file: answered once, on the UI thread.
struct PendingPhoto {
    // Emptied by the first answer. `answer` does not test for that, so each path must call
    // `answer` or `refuse` once at most.
    GObjectPtr<WebKitURISchemeRequest> request;
    // Stays empty unless the request named an origin and that origin was accepted as the page's
    // own.
    std::string allow_origin;

    // The request is let go here, on the UI thread, whichever thread drops the last owner.
    void answer(int status, const char* mime, GBytes* body) {
        finish_scheme_request(request.get(), status, mime, body,
                              {{"Access-Control-Allow-Origin", allow_origin}});
        request = {};
    }
    void refuse(int status, std::string_view text) {
        answer(status, kJson, owned_bytes(host::failure_reply(text).json));
    }
};

// Hands the outcome of a worker's read to the UI thread, where the request is finished.
void finish_on_ui_thread(std::shared_ptr<PendingPhoto> pending,
                         Result<std::vector<uint8_t>> photo) {
    struct Job {
        std::shared_ptr<PendingPhoto> pending;
        Result<std::vector<uint8_t>> photo;
    };
    // Runs the function at once if the caller already owns the default context, otherwise queues
    // it on that context's loop. Either way the last argument deletes the Job after the function
    // has run.
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            if (job->photo.ok()) {
                job->pending->answer(200, kPhotoType, owned_bytes(std::move(*job->photo)));
            } else {
                job->pending->refuse(kNotFoundStatus, job->photo.error());
            }
            return G_SOURCE_REMOVE;
        },
        new Job{std::move(pending), std::move(photo)},
        [](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace

PhotoRequests::PhotoRequests(WebView& view, const CallRouter& router,
                             const app::StateRegistry& states)
    : view_(view), router_(router), states_(states) {
    view_.on_photo_request([this](WebKitURISchemeRequest* request) { handle(request); });
}

PhotoRequests::~PhotoRequests() {
    // Takes back the callback that captured `this`. Reads still under way are unaffected, since
    // their callback holds only the PendingPhoto.
    view_.on_photo_request(nullptr);
}

void PhotoRequests::handle(WebKitURISchemeRequest* request) {
    const char* path_text = webkit_uri_scheme_request_get_path(request);
    const std::string path = path_text != nullptr ? path_text : "";
    const std::optional<std::string> origin = header(request, "Origin");
    const bool own_origin = from_page(origin, view_.page_origin(), kAssetOrigin);
    auto pending = std::make_shared<PendingPhoto>();
    pending->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    if (own_origin && origin) pending->allow_origin = *origin;

    switch (router_.admit(header(request, std::string(kKeyHeader).c_str()), own_origin)) {
        case Admission::wrong_key:
            // The reference moves into the queue and the request is not finished. The 65th entry
            // pushes out the oldest, which bounds what such requests can hold.
            unanswered_.push_back(std::move(pending->request));
            if (unanswered_.size() > kMaxUnanswered) unanswered_.pop_front();
            return;
        case Admission::no_key:
            return pending->refuse(kFailureStatus, kMissingKeyText);
        case Admission::other_origin:
            return pending->refuse(kFailureStatus, not_allowed_text(path));
        case Admission::admitted:
            break;
    }
    // The path carries no query, so the query is cut from the full URI; a missing URI counts as an
    // empty one.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<PhotoRequest> photo = requested_photo(path, query_of(uri != nullptr ? uri : ""));
    // An address that does not name a photo ends here with 404, before any read is started.
    if (!photo) return pending->refuse(kNotFoundStatus, "Foto não encontrada.");
    // Moving stored_name out leaves `tile` readable in the same call, as they are separate
    // members. The callback's own `photo` is the read's result and hides the outer one.
    host::load_stored_photo(std::move(photo->stored_name),
                            photo->tile ? commands::PhotoSize::tile : commands::PhotoSize::full,
                            states_,
                            [pending](Result<std::vector<uint8_t>> photo) {
                                finish_on_ui_thread(pending, std::move(photo));
                            });
}

}  // namespace shell
