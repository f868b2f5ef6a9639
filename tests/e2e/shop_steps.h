// Steps a shop owner takes in the real window, shared by the end-to-end tests and benchmarks of the
// agenda and the team view: logging in as a new owner, moving between views, filling forms.
#pragma once

#include <string>

#include "webdriver.h"

namespace e2e {

class ShopSteps {
  public:
    explicit ShopSteps(WebDriver& web) : web_(web) {}

    // The XPath of a button whose text contains `label` (labels carry icons beside the text).
    static std::string button(const std::string& label) {
        return "//button[contains(normalize-space(.), '" + label + "')]";
    }

    // Polls until an element matching `css` holds `text` in its textContent (WebDriver's rendered
    // text leaves out elements that are still fading in).
    void wait_for_text(const std::string& css, const std::string& text,
                       std::chrono::milliseconds timeout = 10s) {
        web_.wait_until(
            "return [...document.querySelectorAll(arguments[0])]"
            ".some((e) => e.textContent.includes(arguments[1]));",
            timeout, Json::array({css, text}));
    }

    // Waits for a toast, then closes every toast, as a user does before reaching what they cover.
    void wait_for_toast(const std::string& text) {
        wait_for_text("[role=status]", text);
        dismiss_toasts();
    }

    void dismiss_toasts() {
        web_.execute(
            "document.querySelectorAll('[role=status] button').forEach((b) => b.click());"
            "return null;");
        web_.wait_until("return document.querySelectorAll('[role=status]').length === 0;");
    }

    // A command's reply through the page's bridge; throws with the error text when it fails.
    Json must(const std::string& command, const Json& args = Json::object()) {
        const BridgeOutcome outcome = web_.invoke(command, args);
        if (!outcome.ok) throw WebDriverError(command + ": " + outcome.value.dump());
        return outcome.value;
    }

    // On an empty data folder: the owner form that opens by itself, then the PIN login.
    void log_in_as_new_owner(const std::string& name, const std::string& pin) {
        wait_for_text("[role=dialog]", "Cadastrar Proprietário");
        web_.send_keys(web_.find("#new-profile-name"), name);
        web_.send_keys(web_.find("#new-profile-pin"), pin);
        web_.send_keys(web_.find("#new-profile-confirm"), pin);
        web_.click(web_.find("[role=dialog] button[type=submit]"));
        wait_for_text("form", "Entrar como " + name);
        web_.send_keys(web_.find("#login-pin"), pin);
        web_.click(web_.find_xpath(button("Validar Acesso")));
        web_.wait_for("aside nav");
        dismiss_toasts();
    }

    // A sidebar entry, once its view is the highlighted one.
    void open_view(const std::string& label) {
        web_.click(web_.find_xpath("//aside//nav//button[contains(normalize-space(.), '" + label +
                                   "')]"));
        wait_for_text("aside nav button[aria-current=page]", label);
    }

    // Picks an option of a select by its value, with a real click on the option.
    void choose(const std::string& select_css, const std::string& value) {
        web_.click(web_.find(select_css + " option[value=\"" + value + "\"]"));
        web_.wait_until("return document.querySelector(arguments[0]).value === arguments[1];", 5s,
                        Json::array({select_css, value}));
    }

    // Replaces a field's text as a user does: erases it key by key, then types. Delete and
    // Backspace both, since a number field does not say where its caret is.
    void retype(const std::string& css, const std::string& text) {
        const std::string field = web_.find(css);
        const size_t length =
            web_.execute("return document.querySelector(arguments[0]).value.length;",
                         Json::array({css}))
                .get<size_t>();
        std::string keys;
        for (size_t i = 0; i < length; ++i) keys += "\uE017\uE003";  // Delete, Backspace
        web_.send_keys(field, keys + text);
    }

  private:
    WebDriver& web_;
};

}  // namespace e2e
