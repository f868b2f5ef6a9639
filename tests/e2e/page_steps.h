// Steps in the real window that every end-to-end test and window benchmark takes the same way:
// the page and its bridge, buttons and fields, toasts and dialogs, profiles and logging in,
// opening a view. One home for each, so a change of the page is mended in one place.
#pragma once

#include <string>

#include "process.h"
#include "webdriver.h"

namespace e2e {

// ---- the page and its bridge

// Holds once the page's document has loaded with the bridge in it. (The page's markup belongs to
// the page, so nothing here depends on it.)
inline constexpr const char* kPageUp =
    "return document.readyState === 'complete' && typeof window.__QUIROVANA_IPC__ === 'object';";

// Waits until the page is up (see kPageUp).
inline void wait_for_page(WebDriver& web, std::chrono::milliseconds timeout = 15s) {
    web.wait_until(kPageUp, timeout);
}

// Polls `script` like WebDriver::wait_until, also while the page reloads (a script cut off by the
// navigation counts as not yet).
inline void wait_across_reload(WebDriver& web, const std::string& script,
                               std::chrono::milliseconds timeout = 15s) {
    const bool done = poll_until(
        [&] {
            try {
                const Json value = web.execute(script);
                return !value.is_null() && value != false;
            } catch (const WebDriverError&) {
                return false;
            }
        },
        timeout);
    if (!done) throw WebDriverError("timed out waiting for: " + script);
}

// Loads the page again and waits until the new one is up. The reload starts after the script has
// returned, so the call that asks for it is never cut off.
inline void reload_page(WebDriver& web) {
    web.execute("window.beforeReload = true; setTimeout(() => location.reload()); return null;");
    wait_across_reload(web, std::string("if (window.beforeReload) return false; ") + kPageUp);
}

// A command's reply through the page's bridge; throws with the error text when it fails.
inline Json must(WebDriver& web, const std::string& command, const Json& args = Json::object()) {
    const BridgeOutcome outcome = web.invoke(command, args);
    if (!outcome.ok) throw WebDriverError(command + ": " + outcome.value.dump());
    return outcome.value;
}

// Runs the commands one after another inside the page, in one WebDriver call; their replies. For
// seeding a shop of hundreds of records without a WebDriver round trip per record.
inline Json invoke_in_order(WebDriver& web, const Json& calls) {
    const Json outcome = web.execute_async(
        "const [calls, done] = [arguments[0], arguments[arguments.length - 1]];"
        "(async () => {"
        "  const replies = [];"
        "  for (const [cmd, args] of calls) replies.push(await "
        "window.__QUIROVANA_IPC__.invoke(cmd, args));"
        "  return replies;"
        "})().then((replies) => done({ ok: true, replies }),"
        "          (error) => done({ ok: false, error: String(error) }));",
        Json::array({calls}), 120s);
    if (!outcome.at("ok").get<bool>()) throw WebDriverError("seeding: " + outcome.dump());
    return outcome.at("replies");
}

// ---- what the page shows

// The XPath of a button whose text contains `label` (labels carry icons beside the text).
inline std::string button(const std::string& label) {
    return "//button[contains(normalize-space(.), '" + label + "')]";
}

// Clicks the first button whose text contains `label`.
inline void click_button(WebDriver& web, const std::string& label) {
    web.click(web.find_xpath(button(label)));
}

// Whether a button's whole text (trimmed) is `label`.
inline bool has_button(WebDriver& web, const std::string& label) {
    return web
        .execute(
            "return [...document.querySelectorAll('button')]"
            ".some((b) => b.textContent.trim() === arguments[0]);",
            Json::array({label}))
        .get<bool>();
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

// The text of the view shown in the main area ("" when another view is shown).
inline std::string view_text(WebDriver& web, const std::string& view_key) {
    return web.execute(
        "const v = document.querySelector(`[data-view=\"${arguments[0]}\"]`);"
        "return v ? v.textContent : '';",
        Json::array({view_key}));
}

// The page's date today, as the commands store dates ("YYYY-MM-DD").
inline std::string today(WebDriver& web) {
    return web.execute(
        "const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]"
        ".map((n, i) => String(n).padStart(i ? 2 : 4, '0')).join('-');");
}

// ---- fields

// Picks an option of a select by its value, with a real click on the option. The select takes the
// focus first, as a user's click on it does: a long list fills in only then.
inline void choose(WebDriver& web, const std::string& select_css, const std::string& value) {
    web.execute("document.querySelector(arguments[0]).focus(); return null;",
                Json::array({select_css}));
    web.click(web.wait_for(select_css + " option[value=\"" + value + "\"]"));
    web.wait_until("return document.querySelector(arguments[0]).value === arguments[1];", 5s,
                   Json::array({select_css, value}));
}

// Replaces a field's text as a user does: erases it key by key, then types. Delete and Backspace
// both, since a number field does not say where its caret is.
inline void retype(WebDriver& web, const std::string& css, const std::string& text) {
    const std::string field = web.find(css);
    const size_t length =
        web.execute("return document.querySelector(arguments[0]).value.length;", Json::array({css}))
            .get<size_t>();
    std::string keys;
    for (size_t i = 0; i < length; ++i) keys += "\uE017\uE003";  // Delete, Backspace
    web.send_keys(field, keys + text);
}

// Sets a field's value as typing would, through the setter React listens to: for time and number
// fields, whose typing rules differ between engines.
inline void set_field(WebDriver& web, const std::string& css, const std::string& value) {
    web.execute(
        "const field = document.querySelector(arguments[0]);"
        "const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
        "setter.call(field, arguments[1]);"
        "field.dispatchEvent(new Event('input', {bubbles: true}));"
        "return null;",
        Json::array({css, value}));
}

// ---- toasts and dialogs

// Closes every toast, as a user does before reaching what they cover.
inline void dismiss_toasts(WebDriver& web) {
    web.execute(
        "document.querySelectorAll('[role=status] button').forEach((b) => b.click());"
        "return null;");
    web.wait_until("return document.querySelectorAll('[role=status]').length === 0;");
}

// Waits for a toast, then closes every toast (they stand over the header's buttons).
inline void wait_for_toast(WebDriver& web, const std::string& text) {
    wait_for_text(web, "[role=status]", text);
    dismiss_toasts(web);
}

// How many of the page's own dialogs (forms, the photo viewer) are open.
inline size_t dialog_count(WebDriver& web) {
    return web.execute("return document.querySelectorAll('[role=dialog]').length;").get<size_t>();
}

// Waits until no dialog of the page is open.
inline void wait_for_dialogs_closed(WebDriver& web) {
    web.wait_until("return document.querySelectorAll('[role=dialog]').length === 0;");
}

// Closes the open dialog by its cross, as a user does, and waits until it has gone.
inline void close_dialog(WebDriver& web) {
    web.click(web.find("[role=dialog] button[aria-label=Fechar]"));
    wait_for_dialogs_closed(web);
}

// The text of the web view's alert or confirm dialog once it shows.
inline std::string wait_for_alert(WebDriver& web, std::chrono::milliseconds timeout = 10s) {
    std::string text;
    const bool shown = poll_until(
        [&] {
            try {
                text = web.alert_text();
                return true;
            } catch (const WebDriverError&) {
                return false;
            }
        },
        timeout);
    if (!shown) throw WebDriverError("no alert or confirm dialog showed");
    return text;
}

// ---- profiles and logging in

// Creates a profile through the bridge (the login grid lists it once the page reads the profiles
// again: see reload_login_grid). Returns the profile as stored.
inline Json create_profile(WebDriver& web, const std::string& name, const std::string& pin,
                           const std::string& role) {
    return must(web, "create_user", {{"name", name}, {"pin", pin}, {"role", role}});
}

// The stored profile named `name`; throws when there is none.
inline Json profile_named(WebDriver& web, const std::string& name) {
    for (const Json& user : must(web, "get_users")) {
        if (user["name"] == name) return user;
    }
    throw WebDriverError("no profile named " + name);
}

// Reloads the page so that its login grid lists the profiles made through the bridge, and waits
// for the grid with those `profiles` tiles and the new-profile tile.
inline void reload_login_grid(WebDriver& web, size_t profiles) {
    reload_page(web);
    web.wait_until("return document.querySelectorAll('.grid > button').length === arguments[0];",
                   15s, Json::array({profiles + 1}));
}

// The owner form that opens by itself on an empty data folder, filled in and sent; ends on the
// new profile's PIN form. Returns the owner's id.
inline std::string create_owner_through_form(WebDriver& web, const std::string& name,
                                             const std::string& pin) {
    wait_for_text(web, "[role=dialog]", "Cadastrar Proprietário");
    web.send_keys(web.find("#new-profile-name"), name);
    web.send_keys(web.find("#new-profile-pin"), pin);
    web.send_keys(web.find("#new-profile-confirm"), pin);
    web.click(web.find("[role=dialog] button[type=submit]"));
    wait_for_text(web, "form", "Entrar como " + name);
    return profile_named(web, name)["id"];
}

// Types the PIN on the open PIN form and sends it (the form stays on a refusal).
inline void submit_pin(WebDriver& web, const std::string& pin) {
    web.send_keys(web.wait_for("#login-pin"), pin);
    click_button(web, "Validar Acesso");
}

// The login itself, on the open PIN form: the PIN sent, then the main window, with the welcome
// toast closed since it stands over the header's buttons.
inline void log_in_with_pin(WebDriver& web, const std::string& pin) {
    submit_pin(web, pin);
    web.wait_for("aside nav");
    dismiss_toasts(web);
}

// From the login grid: the profile's tile, then its PIN; ends in the main window.
inline void log_in(WebDriver& web, const std::string& name, const std::string& pin) {
    web.click(
        web.wait_for_xpath("//div[contains(@class, 'grid')]/button[contains(., '" + name + "')]"));
    log_in_with_pin(web, pin);
}

// On an empty data folder: the owner form, then its PIN; ends in the main window. Returns the
// owner's id.
inline std::string log_in_as_new_owner(WebDriver& web, const std::string& name,
                                       const std::string& pin) {
    const std::string id = create_owner_through_form(web, name, pin);
    log_in_with_pin(web, pin);
    return id;
}

// ---- the sidebar

// The XPath of a sidebar entry by its label.
inline std::string sidebar_entry(const std::string& label) {
    return "//aside//nav//button[contains(normalize-space(.), '" + label + "')]";
}

// Waits until the highlighted sidebar entry is `label`.
inline void wait_for_current_entry(WebDriver& web, const std::string& label) {
    wait_for_text(web, "aside nav button[aria-current=page]", label);
}

// A sidebar entry, once it is the highlighted one (and, given its key, its view is shown).
inline void open_view(WebDriver& web, const std::string& label, const std::string& view_key = "") {
    web.click(web.find_xpath(sidebar_entry(label)));
    wait_for_current_entry(web, label);
    if (!view_key.empty()) web.wait_for("[data-view=" + view_key + "]");
}

}  // namespace e2e
