#include "shell/ipc_bridge.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge_script.h"
#include "shell/gobject.h"

namespace shell {
namespace {

constexpr size_t kMaxUnanswered = 64;

// One call waiting for its answer. Holds the reply and the JavaScript context its value is made
// in; both are released on the UI thread once the answer has gone.
struct PendingCall {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    uint32_t ok_callback = 0;
    uint32_t error_callback = 0;

    ~PendingCall() { release(); }

    void release() {
        if (reply != nullptr) webkit_script_message_reply_unref(reply);
        if (context != nullptr) g_object_unref(context);
        reply = nullptr;
        context = nullptr;
    }

    void answer(const host::Reply& outcome) {
        if (ok_callback == 0 && error_callback == 0) {
            answer_plain(outcome);
            return;
        }
        const std::string text =
            encode_reply(outcome.ok ? ok_callback : error_callback, outcome.json);
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        release();
    }

    void answer_plain(const host::Reply& outcome);
};

// A message that names no callbacks (not sent by the bridge): its promise resolves with the
// JSON text, or rejects with the error text.
void PendingCall::answer_plain(const host::Reply& outcome) {
    if (outcome.ok) {
        JSCValue* value = jsc_value_new_string(context, outcome.json.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    } else {
        std::string text = outcome.json;
        try {
            text = nlohmann::json::parse(outcome.json).get<std::string>();
        } catch (const nlohmann::json::exception&) {
        }
        webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    release();
}

struct Answer {
    std::shared_ptr<PendingCall> call;
    host::Reply reply;
};

gboolean answer_on_ui_thread(gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    if (answer->call->reply != nullptr) answer->call->answer(answer->reply);
    return G_SOURCE_REMOVE;
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    return take_gstring(jsc_value_to_string(value.get()));
}

// The argument text stays in the buffer JavaScriptCore made for it: a photo's arguments are
// tens of megabytes, not worth another copy.
using GString = std::unique_ptr<gchar, decltype(&g_free)>;

GString string_buffer(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return GString(nullptr, &g_free);
    return GString(jsc_value_to_string(value.get()), &g_free);
}

uint32_t callback_property(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_number(value.get())) return 0;
    const double number = jsc_value_to_double(value.get());
    return number >= 0 && number <= 4294967295.0 ? static_cast<uint32_t>(number) : 0;
}

// The byte arrays that the bridge sent beside the JSON text, each as its key and Base64 text.
std::vector<std::pair<std::string, std::string>> byte_properties(JSCValue* object) {
    std::vector<std::pair<std::string, std::string>> out;
    auto bytes = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, "bytes"));
    if (!bytes || !jsc_value_is_object(bytes.get())) return out;
    gchar** names = jsc_value_object_enumerate_properties(bytes.get());
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
        if (auto text = string_property(bytes.get(), *name)) out.emplace_back(*name, *text);
    }
    g_strfreev(names);
    return out;
}

}  // namespace

IpcBridge::IpcBridge(WebView& view, const CallRouter& router) : view_(view), router_(router) {
    view_.on_message(
        [this](JSCValue* message, WebKitScriptMessageReply* reply) { handle(message, reply); });
}

IpcBridge::~IpcBridge() {
    view_.on_message(nullptr);
    for (WebKitScriptMessageReply* reply : unanswered_) webkit_script_message_reply_unref(reply);
}

void IpcBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    IncomingCall call;
    GString args(nullptr, &g_free);
    auto pending = std::make_shared<PendingCall>();
    if (jsc_value_is_object(message)) {
        call.key = string_property(message, "key");
        call.command = string_property(message, "cmd").value_or("");
        args = string_buffer(message, "args");
        call.byte_args = byte_properties(message);
        pending->ok_callback = callback_property(message, "ok");
        pending->error_callback = callback_property(message, "err");
    }
    call.args_json = args ? std::string_view(args.get()) : std::string_view();
    call.from_own_origin = view_.is_own_origin();
    pending->reply = webkit_script_message_reply_ref(reply);
    pending->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));

    GMainContext* ui = g_main_context_default();
    const bool answered = router_.route(call, [pending, ui](host::Reply outcome) {
        if (g_main_context_is_owner(ui)) {
            if (pending->reply != nullptr) pending->answer(outcome);
            return;
        }
        g_main_context_invoke_full(ui, G_PRIORITY_DEFAULT, answer_on_ui_thread,
                                   new Answer{pending, std::move(outcome)},
                                   [](gpointer data) { delete static_cast<Answer*>(data); });
    });
    if (!answered) {
        unanswered_.push_back(webkit_script_message_reply_ref(reply));
        if (unanswered_.size() > kMaxUnanswered) {
            webkit_script_message_reply_unref(unanswered_.front());
            unanswered_.pop_front();
        }
        pending->release();
    }
}

}  // namespace shell
