#include "shell/asset_scheme.h"

#include <string>
#include <vector>

#include "shell/gobject.h"

namespace shell {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer table_ptr) {
    const auto* table = static_cast<const assets::AssetTable*>(table_ptr);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = assets::serve_asset(*table, path != nullptr ? path : "/");
    if (!served || !served->ok()) {
        const std::string message =
            !served ? "not found"
                    : "cannot decode " + std::string(path ? path : "") + ": " + served->error();
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    assets::ServedAsset asset = std::move(**served);
    // The decoded bytes move into the stream's buffer; nothing stays cached after the request.
    auto* body = new std::vector<uint8_t>(std::move(asset.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); }, body);
    const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), asset.mime.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::string_view scheme,
                           const assets::AssetTable* table) {
    const std::string name(scheme);
    webkit_web_context_register_uri_scheme(context, name.c_str(), serve,
                                           const_cast<assets::AssetTable*>(table), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace shell
