// A small WebDriver client (W3C protocol over HTTP) for driving the program's window.
// Every call has a time-out; a failed call throws WebDriverError with the driver's message.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;

struct WebDriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The outcome of a call through the page's bridge.
struct BridgeOutcome {
    bool ok = false;
    Json value;  // the resolved JSON value, or the rejection (normally a string)
};

// An element id as a script argument (the page's script receives the element itself).
Json element_reference(const std::string& element);

class WebDriver {
  public:
    explicit WebDriver(int port);
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Waits until the driver answers its status request.
    void wait_ready(std::chrono::milliseconds timeout = 10s);
    // Starts the program at `binary` and attaches to its window.
    void new_session(const std::filesystem::path& binary, std::chrono::milliseconds timeout = 30s);
    // A session on the program that a driver started with --target is attached to (one already
    // running, not started by this driver).
    void attach_session(std::chrono::milliseconds timeout = 30s);
    void delete_session();
    bool has_session() const { return !session_.empty(); }

    std::string title();
    std::string url();
    // The element's id; throws when none matches.
    std::string find(const std::string& css);
    // The same by XPath (for elements known by their text, such as buttons).
    std::string find_xpath(const std::string& xpath);
    // Polls until an element matches and its text contains `text` (any text when empty).
    std::string wait_for(const std::string& css, const std::string& text = "",
                         std::chrono::milliseconds timeout = 10s);
    // Polls until an element matches the XPath.
    std::string wait_for_xpath(const std::string& xpath, std::chrono::milliseconds timeout = 10s);
    std::string text(const std::string& element);
    void click(const std::string& element);
    void send_keys(const std::string& element, const std::string& keys);
    // Presses and releases each key in turn on the window, whatever element has the focus
    // (WebDriver key codes such as "\uE035" for F5).
    void press_keys(const std::vector<std::string>& keys);

    Json execute(const std::string& script, const Json& args = Json::array());
    // Polls `script` until it returns something other than null or false; returns that value.
    Json wait_until(const std::string& script, std::chrono::milliseconds timeout = 10s,
                    const Json& args = Json::array());
    // Runs `script` whose last argument is the callback that ends it.
    Json execute_async(const std::string& script, const Json& args = Json::array(),
                       std::chrono::milliseconds timeout = 30s);
    // Calls a command (or shell facility) through window.__QUIROVANA_IPC__.invoke.
    BridgeOutcome invoke(const std::string& command, const Json& args = Json::object(),
                         std::chrono::milliseconds timeout = 30s);

    void screenshot(const std::filesystem::path& png);
    // Resizes the program's window (its outer size; the window has no decorations under Xvfb).
    void set_window_size(int width, int height);

    // The open alert or confirm dialog of the page.
    std::string alert_text();
    void accept_alert();
    void dismiss_alert();

  private:
    std::string find_using(const std::string& strategy, const std::string& value);
    Json request(const std::string& method, const std::string& path, const Json& body,
                 std::chrono::milliseconds timeout);
    Json session_call(const std::string& method, const std::string& path,
                      const Json& body = Json::object(), std::chrono::milliseconds timeout = 15s);

    std::string base_;
    std::string session_;
};

}  // namespace e2e
