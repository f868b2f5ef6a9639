// Steps in the real window that every end-to-end test and window benchmark takes the same way:
// finding a button by its text, waiting for a text, toasts, the bridge, logging in, opening a view.
#pragma once

#include <string>

#include "webdriver.h"

namespace e2e {

// The XPath of a button whose text contains `label` (labels carry icons beside the text).
inline std::string button(const std::string& label) {
    return "//button[contains(normalize-space(.), '" + label + "')]";
}

// Polls until an element matching `css` holds `text`. Reads textContent: WebDriver's rendered-text
// rule leaves out truncated (ellipsis) lines and elements still fading in.
inline void wait_for_text(WebDriver& web, const std::string& css, const std::string& text,
                          std::chrono::milliseconds timeout = 10s) {
    web.wait_until(
        "return [...document.querySelectorAll(arguments[0])]"
        ".some((e) => e.textContent.includes(arguments[1]));",
        timeout, Json::array({css, text}));
}

// A command's reply through the page's bridge; throws with the error text when it fails.
inline Json must(WebDriver& web, const std::string& command, const Json& args = Json::object()) {
    const BridgeOutcome outcome = web.invoke(command, args);
    if (!outcome.ok) throw WebDriverError(command + ": " + outcome.value.dump());
    return outcome.value;
}

// Closes every toast, as a user does before reaching what they cover.
inline void dismiss_toasts(WebDriver& web) {
    web.execute(
        "document.querySelectorAll('[role=status] button').forEach((b) => b.click());"
        "return null;");
    web.wait_until("return document.querySelectorAll('[role=status]').length === 0;");
}

// The owner form that opens by itself on an empty data folder, filled in and sent; ends on the
// new profile's PIN form.
inline void create_owner_through_form(WebDriver& web, const std::string& name,
                                      const std::string& pin) {
    wait_for_text(web, "[role=dialog]", "Cadastrar Proprietário");
    web.send_keys(web.find("#new-profile-name"), name);
    web.send_keys(web.find("#new-profile-pin"), pin);
    web.send_keys(web.find("#new-profile-confirm"), pin);
    web.click(web.find("[role=dialog] button[type=submit]"));
    wait_for_text(web, "form", "Entrar como " + name);
}

// Types the PIN on the open PIN form and sends it.
inline void submit_pin(WebDriver& web, const std::string& pin) {
    web.send_keys(web.wait_for("#login-pin"), pin);
    web.click(web.find_xpath(button("Validar Acesso")));
}

// On an empty data folder: the owner form, then the PIN login; ends in the main window.
inline void log_in_as_new_owner(WebDriver& web, const std::string& name, const std::string& pin) {
    create_owner_through_form(web, name, pin);
    submit_pin(web, pin);
    web.wait_for("aside nav");
}

// A profile's tile on the login grid, then its PIN; ends in the main window.
inline void log_in_from_grid(WebDriver& web, const std::string& name, const std::string& pin) {
    web.click(web.wait_for_xpath("//div[contains(@class, 'grid')]/button[contains(., '" + name +
                                 "')]"));
    submit_pin(web, pin);
    web.wait_for("aside nav");
}

// A sidebar entry, once it is the highlighted one (and, given its key, its view is shown).
inline void open_view(WebDriver& web, const std::string& label, const std::string& view_key = "") {
    web.click(web.find_xpath("//aside//nav//button[contains(normalize-space(.), '" + label + "')]"));
    wait_for_text(web, "aside nav button[aria-current=page]", label);
    if (!view_key.empty()) web.wait_for("[data-view=" + view_key + "]");
}

}  // namespace e2e
