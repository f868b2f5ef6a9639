/*
 * Answers a custom URI scheme inside WebKit. Registration passes the routes as user data, and each
 * request comes back to one handler that picks the POST callback, the photo callback or the
 * embedded asset table. Assets go out through the shared finishing function, which builds the
 * response from a byte block; failures end the request with a GError.
 */
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "config/photo_address.h"
#include "shell/gobject.h"

namespace shell {
namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer routes_ptr) {
    const auto* routes = static_cast<const PageScheme*>(routes_ptr);
    // The method is tested before the path, so a POST under the photo path also goes to `calls`.
    // Any other method is handled like a GET.
    if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") == 0) {
        if (routes->calls) return routes->calls(request);
        return fail(request, "no calls on this scheme");
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path != nullptr && std::string_view(path).starts_with(config::kPhotoPath)) {
        if (routes->photos) return routes->photos(request);
        return fail(request, "no photos on this scheme");
    }
    auto served = assets::serve_asset(*routes->table, path != nullptr ? path : "/");
    // Two levels of failure: an empty result means the table has no such path, a held error means
    // the asset was found but could not be decoded. Both reach WebKit with the not-found code and
    // differ only in their message.
    if (!served || !served->ok()) {
        return fail(request, !served ? "not found"
                                     : "cannot decode " + std::string(path ? path : "") + ": " +
                                           served->error());
    }
    assets::ServedAsset asset = std::move(**served);
    // The prefix test also accepts a type with parameters, such as "text/html; charset=utf-8".
    // Other types pass an empty policy, which drops the header.
    const bool document = asset.mime.starts_with("text/html");
    // Nothing stays cached after the request.
    finish_scheme_request(
        request, 200, asset.mime.c_str(), owned_bytes(std::move(asset.body)),
        {{"Content-Security-Policy", document ? routes->content_security_policy : ""}});
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, std::string_view scheme,
                          const PageScheme* routes) {
    const std::string name(scheme);
    // The null last argument is the destroy callback: WebKit never frees the routes. The
    // const_cast only fits the gpointer parameter, as the handler casts back to const.
    webkit_web_context_register_uri_scheme(context, name.c_str(), serve,
                                           const_cast<PageScheme*>(routes), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

void finish_scheme_request(
    WebKitURISchemeRequest* request, int status, const char* mime, GBytes* bytes,
    std::initializer_list<std::pair<const char*, std::string_view>> headers) {
    // Drops the caller's reference on return; the stream holds its own, so the data lasts until
    // WebKit has read it.
    const auto owned = GBytesPtr::adopt(bytes);
    const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), mime);
    SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        // The copy supplies the terminating null that a string_view may lack.
        if (!value.empty()) soup_message_headers_append(fields, name, std::string(value).c_str());
    }
    // The response takes the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), fields);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace shell
