#include "webdriver.h"

#include <curl/curl.h>

#include <fstream>
#include <thread>

#include "common/base64.h"

namespace e2e {
namespace {

// The W3C protocol's fixed member name for an element reference: the driver sends
// {"element-6066-...": id}, and the same shape in script arguments becomes the element itself.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// libcurl may deliver one reply in several pieces, so each is appended. Returning anything but the
// full byte count would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

Json element_reference(const std::string& element) {
    return Json{{kElementKey, element}};
}

WebDriver::WebDriver(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Ending the session may throw, and an exception leaving a destructor would terminate the test
// program, so it is dropped here.
WebDriver::~WebDriver() {
    try {
        if (has_session()) delete_session();
    } catch (const std::exception&) {
    }
}

// Returns the reply's "value" member, or the whole reply when it has none. Transport failures,
// replies that are not JSON and driver errors all become WebDriverError, which the polling loops
// rely on.
Json WebDriver::request(const std::string& method, const std::string& path, const Json& body,
                        std::chrono::milliseconds timeout) {
    CURL* curl = curl_easy_init();
    std::string response;
    const std::string url = base_ + path;
    const std::string payload = body.dump();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // Only POST carries the body; for GET and DELETE the argument is ignored. libcurl keeps a
    // pointer to the payload without copying it, so the string must live until the transfer ends.
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        throw WebDriverError(method + " " + path + ": " + curl_easy_strerror(code));
    }
    Json reply = Json::parse(response, nullptr, false);
    if (reply.is_discarded()) throw WebDriverError(method + " " + path + ": not JSON: " + response);
    // A driver error is recognised by its "error" member; the HTTP status is not consulted.
    const Json& value = reply.contains("value") ? reply["value"] : reply;
    if (value.is_object() && value.contains("error")) {
        throw WebDriverError(method + " " + path + ": " + value["error"].get<std::string>() + ": " +
                             value.value("message", std::string()));
    }
    return value;
}

// With session "abc", the path "/url" becomes "/session/abc/url". Without a session it throws
// before anything is sent.
Json WebDriver::session_call(const std::string& method, const std::string& path, const Json& body,
                             std::chrono::milliseconds timeout) {
    if (session_.empty()) throw WebDriverError("no session");
    return request(method, "/session/" + session_ + path, body, timeout);
}

void WebDriver::wait_ready(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A driver that is still starting refuses the connection; that error counts as "not ready
        // yet". The deadline is checked after the attempt, so at least one request is made even
        // with a zero time-out.
        try {
            const Json status = request("GET", "/status", Json::object(), 1s);
            if (status.value("ready", false)) return;
        } catch (const WebDriverError&) {
        }
        if (std::chrono::steady_clock::now() > deadline) throw WebDriverError("driver not ready");
        std::this_thread::sleep_for(20ms);
    }
}

void WebDriver::new_session(const std::filesystem::path& binary,
                            std::chrono::milliseconds timeout) {
    const Json body = {{"capabilities",
                        {{"alwaysMatch",
                          {{"webkitgtk:browserOptions",
                            {{"binary", binary.string()}, {"args", Json::array()}}}}}}}};
    const Json value = request("POST", "/session", body, timeout);
    session_ = value.at("sessionId").get<std::string>();
}

void WebDriver::attach_session(std::chrono::milliseconds timeout) {
    const Json body = {{"capabilities", Json::object()}};
    const Json value = request("POST", "/session", body, timeout);
    session_ = value.at("sessionId").get<std::string>();
}

// The id is cleared before the request, so a failed DELETE is not repeated by the destructor. That
// is also why this calls request directly: session_call would find no session.
void WebDriver::delete_session() {
    const std::string id = session_;
    session_.clear();
    request("DELETE", "/session/" + id, Json::object(), 10s);
}

std::string WebDriver::title() {
    return session_call("GET", "/title").get<std::string>();
}

std::string WebDriver::url() {
    return session_call("GET", "/url").get<std::string>();
}

std::string WebDriver::find_using(const std::string& strategy, const std::string& value) {
    const Json found = session_call("POST", "/element", {{"using", strategy}, {"value", value}});
    return found.at(kElementKey).get<std::string>();
}

std::string WebDriver::find(const std::string& css) {
    return find_using("css selector", css);
}

std::string WebDriver::find_xpath(const std::string& xpath) {
    return find_using("xpath", xpath);
}

std::string WebDriver::wait_for_xpath(const std::string& xpath, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        try {
            return find_xpath(xpath);
        } catch (const WebDriverError& e) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw WebDriverError("waiting for " + xpath + ": " + e.what());
            }
        }
        std::this_thread::sleep_for(10ms);
    }
}

// The element is looked up afresh in each round, so one the page replaces between the lookup and
// the text call only costs another round. On time-out the message carries the last error or the
// last text seen.
std::string WebDriver::wait_for(const std::string& css, const std::string& text,
                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string last_error;
    for (;;) {
        try {
            const std::string element = find(css);
            if (text.empty() || this->text(element).find(text) != std::string::npos) {
                return element;
            }
            last_error = "text was \"" + this->text(element) + "\"";
        } catch (const WebDriverError& e) {
            last_error = e.what();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw WebDriverError("waiting for " + css + ": " + last_error);
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::string WebDriver::text(const std::string& element) {
    return session_call("GET", "/element/" + element + "/text").get<std::string>();
}

void WebDriver::click(const std::string& element) {
    session_call("POST", "/element/" + element + "/click");
}

void WebDriver::send_keys(const std::string& element, const std::string& keys) {
    session_call("POST", "/element/" + element + "/value", {{"text", keys}});
}

// Keys do not overlap: {"a", "b"} gives a down, a up, b down, b up. The closing DELETE resets the
// driver's input state.
void WebDriver::press_keys(const std::vector<std::string>& keys) {
    Json steps = Json::array();
    for (const std::string& key : keys) {
        steps.push_back({{"type", "keyDown"}, {"value", key}});
        steps.push_back({{"type", "keyUp"}, {"value", key}});
    }
    session_call(
        "POST", "/actions",
        {{"actions", Json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", steps}}})}});
    session_call("DELETE", "/actions");
}

Json WebDriver::execute(const std::string& script, const Json& args) {
    return session_call("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

// Only null and false keep it waiting; 0 or an empty string ends the wait. An error thrown by the
// script is not retried, unlike in wait_for.
Json WebDriver::wait_until(const std::string& script, std::chrono::milliseconds timeout,
                           const Json& args) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Json value;
    for (;;) {
        value = execute(script, args);
        if (!value.is_null() && value != false) return value;
        if (std::chrono::steady_clock::now() > deadline) {
            throw WebDriverError("timed out waiting for: " + script);
        }
        std::this_thread::sleep_for(10ms);
    }
}

Json WebDriver::execute_async(const std::string& script, const Json& args,
                              std::chrono::milliseconds timeout) {
    // The driver's script limit is set first and the HTTP limit is 5 s longer (30 s and 35 s by
    // default), so the driver's own time-out error arrives before the transfer is cut off. The
    // script limit stays set for the session.
    session_call("POST", "/timeouts", {{"script", timeout.count()}});
    return session_call("POST", "/execute/async", {{"script", script}, {"args", args}},
                        timeout + 5s);
}

// Both outcomes of the promise call done, so a rejected command returns ok = false instead of
// throwing. An undefined result is sent as null, since JSON would drop the member and at("value")
// would then throw.
BridgeOutcome WebDriver::invoke(const std::string& command, const Json& args,
                                std::chrono::milliseconds timeout) {
    const Json result = execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__QUIROVANA_IPC__.invoke(arguments[0], arguments[1]).then("
        "  (value) => done({ ok: true, value: value === undefined ? null : value }),"
        "  (error) => done({ ok: false, value: error }));",
        Json::array({command, args}), timeout);
    return BridgeOutcome{result.at("ok").get<bool>(), result.at("value")};
}

void WebDriver::set_window_size(int width, int height) {
    session_call("POST", "/window/rect", {{"width", width}, {"height", height}});
}

std::string WebDriver::alert_text() {
    return session_call("GET", "/alert/text").get<std::string>();
}

void WebDriver::accept_alert() {
    session_call("POST", "/alert/accept");
}

void WebDriver::dismiss_alert() {
    session_call("POST", "/alert/dismiss");
}

void WebDriver::screenshot(const std::filesystem::path& png) {
    const std::string data = session_call("GET", "/screenshot").get<std::string>();
    std::filesystem::create_directories(png.parent_path());
    // Decoding comes before the file is opened, so a bad reply leaves an existing picture
    // untouched.
    const auto bytes = base64::decode(data);
    if (!bytes) throw std::runtime_error("the screenshot is not Base64");
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
}

}  // namespace e2e
