// The page's own scheme: its embedded files, and the bridge's calls that travel as request bodies.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "assets/assets.h"

namespace shell {

struct PageScheme {
    const assets::AssetTable* table = nullptr;
    // Sent with the page's documents.
    std::string_view content_security_policy;
    // Takes the POST requests (the bridge's calls); unset, they fail.
    std::function<void(WebKitURISchemeRequest*)> calls;
    // Takes the GET requests for stored photos (under config::kPhotoPath); unset, they fail.
    std::function<void(WebKitURISchemeRequest*)> photos;
};

// Registers `scheme` on `context`: GET requests are answered from `routes->table`, those for
// stored photos go to `routes->photos`, POST requests go to `routes->calls`. `routes` must outlive the context.
void register_page_scheme(WebKitWebContext* context, std::string_view scheme,
                          const PageScheme* routes);

// GBytes owning `data` (a std::string or a byte vector), moved in rather than copied.
template <class Container>
GBytes* owned_bytes(Container data) {
    auto* owned = new Container(std::move(data));
    return g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<Container*>(p); }, owned);
}

// Finishes `request` with `body` (taken), its status and MIME type, and the headers whose values
// are not empty.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* mime,
                           GBytes* body,
                           std::initializer_list<std::pair<const char*, std::string_view>> headers);

}  // namespace shell
