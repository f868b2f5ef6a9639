#include "shell/ipc_bridge.h"

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/command_table.h"
#include "shell/asset_scheme.h"
#include "shell_core/bridge_script.h"

namespace shell {
namespace {

constexpr size_t kMaxUnanswered = 64;
constexpr const char* kJson = "application/json; charset=utf-8";

// A responder that answers `pending` on the UI thread: at once when called there, otherwise
// through the UI thread's loop (a task's reply from a worker thread).
template <class Pending>
host::Responder on_ui_thread(std::shared_ptr<Pending> pending) {
    GMainContext* ui = g_main_context_default();
    return [pending = std::move(pending), ui](host::Reply outcome) {
        if (g_main_context_is_owner(ui)) return pending->answer(std::move(outcome));
        struct Job {
            std::shared_ptr<Pending> pending;
            host::Reply reply;
        };
        g_main_context_invoke_full(
            ui, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* job = static_cast<Job*>(data);
                job->pending->answer(std::move(job->reply));
                return G_SOURCE_REMOVE;
            },
            new Job{pending, std::move(outcome)},
            [](gpointer data) { delete static_cast<Job*>(data); });
    };
}

// One message call waiting for its answer. Holds the reply and the JavaScript context its value is
// made in; both are released on the UI thread once the answer has gone.
struct PendingCall {
    ScriptReplyPtr reply;
    GObjectPtr<JSCContext> context;
    uint32_t ok_callback = 0;
    uint32_t error_callback = 0;
    std::string command;
    std::shared_ptr<ReplyTickets> tickets;

    void release() {
        reply = {};
        context = {};
    }

    // A large reply waits under a ticket for the page to fetch it on the scheme, where it travels
    // many times faster than inside the message; one that cannot wait fails the call.
    void answer(host::Reply outcome) {
        if (!reply) return;
        if (ok_callback == 0 && error_callback == 0) return answer_plain(outcome);
        std::string text;
        if (outcome.json.size() < kLargeReply) {
            text = encode_reply(outcome.ok ? ok_callback : error_callback, outcome.json);
        } else if (auto ticket = tickets->put({command, std::move(outcome.json)})) {
            text = encode_ticket_reply(outcome.ok ? ok_callback : error_callback, *ticket);
        } else {
            text = encode_reply(error_callback, host::failure_reply(kTooManyRepliesText).json);
        }
        const auto bytes = GBytesPtr::adopt(g_bytes_new(text.data(), text.size()));
        const auto value = GObjectPtr<JSCValue>::adopt(
            jsc_value_new_string_from_bytes(context.get(), bytes.get()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
        release();
    }

    void answer_plain(const host::Reply& outcome);
};

// A message that names no callbacks (not sent by the bridge): its promise resolves with the
// JSON text, or rejects with the error text.
void PendingCall::answer_plain(const host::Reply& outcome) {
    if (outcome.ok) {
        const auto value =
            GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context.get(), outcome.json.c_str()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
    } else {
        std::string text = outcome.json;
        try {
            text = nlohmann::json::parse(outcome.json).get<std::string>();
        } catch (const nlohmann::json::exception&) {
        }
        webkit_script_message_reply_return_error_message(reply.get(), text.c_str());
    }
    release();
}

// One call on the scheme waiting for its answer: the reply's JSON text is the response's body.
struct PendingRequest {
    GObjectPtr<WebKitURISchemeRequest> request;
    // The page's origin when it called from another one (the development server).
    std::string allow_origin;

    void answer(host::Reply outcome) {
        if (!request) return;
        finish_scheme_request(request.get(), outcome.ok ? 200 : kFailureStatus, kJson,
                              owned_bytes(std::move(outcome.json)),
                              {{"Access-Control-Allow-Origin", allow_origin}});
        request = {};
    }
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    return take_gstring(jsc_value_to_string(value.get()));
}

uint32_t callback_property(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_number(value.get())) return 0;
    const double number = jsc_value_to_double(value.get());
    return number >= 0 && number <= 4294967295.0 ? static_cast<uint32_t>(number) : 0;
}

std::optional<std::string> header(SoupMessageHeaders* headers, std::string_view name) {
    const char* value = headers != nullptr
                            ? soup_message_headers_get_one(headers, std::string(name).c_str())
                            : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// What the shell reads of a request before it decides whether to touch the body: path and
// headers.
SchemeRequest read_head(WebKitURISchemeRequest* request) {
    SchemeRequest in;
    const char* path = webkit_uri_scheme_request_get_path(request);
    in.path = path != nullptr ? path : "";
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    in.key = header(headers, kKeyHeader);
    in.origin = header(headers, "Origin");
    in.bytes_layout = header(headers, kBytesHeader);
    in.length = header(headers, kLengthHeader);
    return in;
}

// The body of a call that has passed every check, read once into a buffer of its declared length.
// A body that is missing, cannot be read, or is not of that length is refused: the bridge sends
// its bodies as plain bytes, which WebKit always hands over as a stream.
Result<std::vector<uint8_t>> read_body(WebKitURISchemeRequest* request,
                                       const std::optional<std::string>& length_header) {
    constexpr const char* kUnreadable = "IPC call refused: the request's body could not be read";
    QV_TRY_ASSIGN(const size_t length, declared_body_length(length_header));
    std::vector<uint8_t> body(length);
    auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) {
        if (length == 0) return body;
        return Error{kUnreadable};
    }
    gsize got = 0;
    GErrorHolder error;
    if (!g_input_stream_read_all(stream.get(), body.data(), length, &got, nullptr, error.out())) {
        return Error{std::string(kUnreadable) + ": " + error.message()};
    }
    uint8_t beyond = 0;
    gsize more = 0;
    if (got != length ||
        !g_input_stream_read_all(stream.get(), &beyond, 1, &more, nullptr, error.out()) ||
        more != 0) {
        return Error{"IPC call refused: the body is not of its declared length"};
    }
    return body;
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

IpcBridge::IpcBridge(WebView& view, const CallRouter& router) : view_(view), router_(router) {
    view_.on_message(
        [this](JSCValue* message, WebKitScriptMessageReply* reply) { handle(message, reply); });
    view_.on_call_request([this](WebKitURISchemeRequest* request) { handle_request(request); });
}

IpcBridge::~IpcBridge() {
    view_.on_message(nullptr);
    view_.on_call_request(nullptr);
}

void IpcBridge::forget_document() {
    tickets_->clear();
}

void IpcBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    IncomingCall call;
    std::optional<std::string> args;
    auto pending = std::make_shared<PendingCall>();
    if (jsc_value_is_object(message)) {
        call.key = string_property(message, "key");
        call.command = string_property(message, "cmd").value_or("");
        args = string_property(message, "args");
        pending->ok_callback = callback_property(message, "ok");
        pending->error_callback = callback_property(message, "err");
    }
    call.args_json = args ? std::string_view(*args) : std::string_view();
    call.from_own_origin = view_.is_own_origin();
    pending->reply = ScriptReplyPtr::retain(reply);
    pending->context = GObjectPtr<JSCContext>::retain(jsc_value_get_context(message));
    pending->command = call.command;
    pending->tickets = tickets_;

    if (!router_.route(std::move(call), on_ui_thread(pending))) {
        unanswered_.push_back(ScriptReplyPtr::retain(reply));
        if (unanswered_.size() > kMaxUnanswered) unanswered_.pop_front();
        pending->release();
    }
}

// The path, the key and the origin are looked at first; the body is read only for a call that has
// passed them all, up to its declared length, and never past kMaxBody.
void IpcBridge::handle_request(WebKitURISchemeRequest* request) {
    SchemeRequest in = read_head(request);
    const bool own_origin = from_page(in.origin, view_.page_origin(), kAssetOrigin);
    if (in.path.starts_with(kReplyPath)) return answer_ticket(request, in, own_origin);
    if (!in.path.starts_with(kCallPath)) return finish_with_error(request, "not found");

    auto pending = std::make_shared<PendingRequest>();
    pending->request = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    if (own_origin && in.origin) pending->allow_origin = *in.origin;
    if (router_.admit(in.key, own_origin) == Admission::admitted) {
        auto body = read_body(request, in.length);
        if (!body) return pending->answer(host::failure_reply(body.error()));
        in.body = std::move(*body);
    }
    // Refused callers are answered (or their load ended) with nothing of the body read.
    if (!router_.route(call_from_request(in, own_origin), on_ui_thread(pending))) {
        pending->request = {};
        end_without_reply(request);
    }
}

void IpcBridge::answer_ticket(WebKitURISchemeRequest* request, const SchemeRequest& in,
                              bool own_origin) {
    PendingRequest pending{GObjectPtr<WebKitURISchemeRequest>::retain(request),
                           own_origin && in.origin ? *in.origin : std::string()};
    const Admission admission = router_.admit(in.key, own_origin);
    if (admission == Admission::wrong_key) return end_without_reply(request);
    if (admission == Admission::no_key) {
        return pending.answer(host::failure_reply(kMissingKeyText));
    }
    auto reply = tickets_->take(std::string_view(in.path).substr(kReplyPath.size()));
    if (!reply) {
        return pending.answer(
            host::failure_reply("IPC reply refused: no reply waits under this ticket"));
    }
    if (admission == Admission::other_origin) {
        return pending.answer(host::failure_reply(not_allowed_text(reply->command)));
    }
    pending.answer(host::Reply{true, std::move(reply->json)});
}

// A request with a wrong key gets no reply. Its load is ended at once, as a failed load with
// nothing of the host in it: WebKit keeps the body of a load left pending until the page goes,
// so a pending one would let page script hold any amount of the program's memory.
void IpcBridge::end_without_reply(WebKitURISchemeRequest* request) {
    finish_with_error(request, "Load failed");
}

}  // namespace shell
