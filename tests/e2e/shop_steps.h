// Steps a shop owner takes in the real window, shared by the end-to-end tests and benchmarks of the
// agenda and the team view: logging in as a new owner, toasts, filling forms.
#pragma once

#include <string>

#include "page_steps.h"
#include "webdriver.h"

namespace e2e {

class ShopSteps {
  public:
    explicit ShopSteps(WebDriver& web) : web_(web) {}

    // Waits for a toast, then closes every toast, as a user does before reaching what they cover.
    void wait_for_toast(const std::string& text) {
        wait_for_text(web_, "[role=status]", text);
        dismiss_toasts(web_);
    }

    // On an empty data folder: the owner form, the PIN login, and no toast left over the window.
    void log_in_as_new_owner(const std::string& name, const std::string& pin) {
        e2e::log_in_as_new_owner(web_, name, pin);
        dismiss_toasts(web_);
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
