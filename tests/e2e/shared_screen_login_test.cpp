// The login of a laptop that everyone at the counter can reach, in the real window at the size of a
// shop laptop: no PIN stays in a field, guessing makes the profile wait (also across a reload of
// the page), a profile made at the login needs an administrator's PIN, and a new PIN of one's own
// needs the current one.
#include "fixture.h"
#include "page_steps.h"
#include "x11.h"

namespace e2e {
namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kWrongPin = "PIN incorreto. Acesso negado.";

class SharedScreenLoginTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        web_->set_window_size(kWidth, kHeight);
        web_->wait_until("return innerWidth === arguments[0] && innerHeight === arguments[1];", 10s,
                         Json::array({kWidth, kHeight}));
        owner_id_ = create_owner_through_form(*web_, kOwner, kOwnerPin);
    }

    // The PIN form's field: its value, whether it takes typing and whether it has the focus.
    Json pin_field() {
        return web_->execute(
            "const f = document.querySelector('#login-pin');"
            "return {value: f.value, type: f.type, disabled: f.disabled,"
            "        focused: document.activeElement === f};");
    }

    // Waits until the red box reads `text` and the attempt has left the field as it should be.
    void wait_for_refusal(const std::string& text) {
        wait_for_text(*web_, "form [role=alert]", text);
        web_->wait_until("return document.querySelector('#login-pin').value === '';");
    }

    // The user's mouse on the element that `css` finds, or on the button that reads `label`.
    void click(const std::string& css) { click_element(*web_, web_->wait_for(css)); }
    void click_button_by_hand(const std::string& label) {
        click_element(*web_, web_->wait_for_xpath(button(label)));
    }
    void click_profile_tile(const std::string& name) {
        click_element(*web_, web_->wait_for_xpath("//div[contains(@class, 'grid')]/button"
                                                  "[contains(., '" +
                                                  name + "')]"));
    }
    // The user's keyboard, into whatever holds the focus.
    void type(const std::string& text) { ASSERT_TRUE(type_text(shared_display(), text)); }
    // A click into the field, then the text typed, as the user sees it arrive there.
    void type_into(const std::string& css, const std::string& text) {
        click(css);
        web_->wait_until("return document.activeElement === document.querySelector(arguments[0]);",
                         5s, Json::array({css}));
        type(text);
        wait_for_value(css, text);
    }
    void wait_for_value(const std::string& css, const std::string& value) {
        web_->wait_until("return document.querySelector(arguments[0]).value === arguments[1];", 5s,
                         Json::array({css, value}));
    }
    void press_return() { ASSERT_TRUE(press_key(shared_display(), "Return")); }

    std::string owner_id_;
};

// The same walk through the login as a person at the counter takes it, with the real mouse and
// keyboard under a window manager: where the focus is decides where the typed digits land.
TEST_F(SharedScreenLoginTest, AtTheCounterWithARealKeyboard) {
    ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
    const Json empty_hidden_focused =
        Json::parse(R"({"value": "", "type": "password", "disabled": false, "focused": true})");

    // A wrong PIN sent with the mouse: the field is emptied, hides its digits and keeps the
    // focus, so the next digits typed land in it.
    click("[title='Mostrar PIN']");
    type_into("#login-pin", "1111");
    click_button_by_hand("Validar Acesso");
    wait_for_refusal(kWrongPin);
    EXPECT_EQ(pin_field(), empty_hidden_focused);
    type("97");
    wait_for_value("#login-pin", "97");

    // "Trocar" takes the typed digits away with it.
    click_button_by_hand("Trocar");
    click_profile_tile(kOwner);
    web_->wait_until("return document.activeElement === document.querySelector('#login-pin');");
    EXPECT_EQ(pin_field(), empty_hidden_focused);

    // The right PIN, then the logout: the next person finds an empty field.
    type(kOwnerPin);
    wait_for_value("#login-pin", kOwnerPin);
    press_return();
    web_->wait_for("aside nav");
    dismiss_toasts(*web_);
    click_button_by_hand("Sair da Sessão");
    click_profile_tile(kOwner);
    web_->wait_until("return document.activeElement === document.querySelector('#login-pin');");
    EXPECT_EQ(pin_field(), empty_hidden_focused);

    // Someone at the counter makes a profile: refused without an administrator's PIN.
    click_button_by_hand("Trocar");
    click_button_by_hand("Novo Perfil");
    wait_for_text(*web_, "[role=dialog]", "Cadastrar Novo Barbeiro");
    type_into("#new-profile-name", "Caio Nunes");
    type_into("#new-profile-pin", "1357");
    type_into("#new-profile-confirm", "1357");
    type_into("#new-profile-admin-pin", "9999");
    press_return();
    wait_for_text(*web_, "[role=status]", kWrongPin);
    web_->wait_until("return document.querySelector('#new-profile-admin-pin').value === '';");
    EXPECT_EQ(must(*web_, "get_users").size(), 1u);
    shot("-walk-up-refused");

    // The owner types her PIN into the same field: the profile is made.
    type(kOwnerPin);
    wait_for_value("#new-profile-admin-pin", kOwnerPin);
    press_return();
    wait_for_text(*web_, "form", "Entrar como Caio Nunes");
    EXPECT_EQ(profile_named(*web_, "Caio Nunes")["role"], "barber");
    EXPECT_EQ(pin_field(), empty_hidden_focused);
}

TEST_F(SharedScreenLoginTest, WrongPinsLeaveNothingBehindAndMakeTheProfileWaitAcrossAReload) {
    web_->click(web_->find("[title='Mostrar PIN']"));
    for (int attempt = 1; attempt <= 4; ++attempt) {
        submit_pin(*web_, "000" + std::to_string(attempt));
        wait_for_refusal(kWrongPin);
        EXPECT_EQ(pin_field(), Json::parse(R"({"value": "", "type": "password", "disabled": false,
                                               "focused": true})"))
            << attempt;
    }
    submit_pin(*web_, "0005");
    wait_for_text(*web_, "form [role=alert]", "Muitas tentativas. Tente novamente em ");
    EXPECT_TRUE(pin_field()["disabled"].get<bool>());
    EXPECT_TRUE(web_->execute("return document.querySelector('form button[type=submit]').disabled;")
                    .get<bool>());
    shot("-waiting");

    // A new page knows nothing of the wait; the program still does, even for the right PIN.
    reload_login_grid(*web_, 1);
    web_->click(web_->wait_for_xpath("//div[contains(@class, 'grid')]/button[contains(., '" +
                                     std::string(kOwner) + "')]"));
    EXPECT_FALSE(pin_field()["disabled"].get<bool>());
    submit_pin(*web_, kOwnerPin);
    wait_for_text(*web_, "form [role=alert]", "Muitas tentativas. Tente novamente em ");
    EXPECT_TRUE(pin_field()["disabled"].get<bool>());
    EXPECT_EQ(web_->execute("return document.querySelectorAll('aside').length;"), 0);
}

TEST_F(SharedScreenLoginTest, AProfileMadeAtTheLoginNeedsAnAdministratorsPin) {
    click_button(*web_, "Trocar");
    web_->click(web_->wait_for_xpath(button("Novo Perfil")));
    wait_for_text(*web_, "[role=dialog]", "Cadastrar Novo Barbeiro");
    web_->send_keys(web_->find("#new-profile-name"), "Caio Nunes");
    web_->send_keys(web_->find("#new-profile-pin"), "1357");
    web_->send_keys(web_->find("#new-profile-confirm"), "1357");
    web_->send_keys(web_->find("#new-profile-admin-pin"), "9999");
    shot("-form");
    web_->click(web_->find("[role=dialog] button[type=submit]"));
    wait_for_text(*web_, "[role=status]", kWrongPin);
    web_->wait_until("return document.querySelector('#new-profile-admin-pin').value === '';");
    EXPECT_EQ(must(*web_, "get_users").size(), 1u);
    EXPECT_EQ(web_->execute("return document.querySelector('#new-profile-name').value;"),
              "Caio Nunes");
    dismiss_toasts(*web_);

    web_->send_keys(web_->find("#new-profile-admin-pin"), kOwnerPin);
    web_->click(web_->find("[role=dialog] button[type=submit]"));
    wait_for_text(*web_, "form", "Entrar como Caio Nunes");
    EXPECT_EQ(profile_named(*web_, "Caio Nunes")["role"], "barber");
}

TEST_F(SharedScreenLoginTest, ANewPinOfOnesOwnNeedsTheCurrentOne) {
    log_in_with_pin(*web_, kOwnerPin);
    web_->click(web_->find("[title='Configurações do Perfil']"));
    wait_for_text(*web_, "[role=dialog]", "Alterar PIN (Opcional)");
    web_->send_keys(web_->find("#profile-current-pin"), "1111");
    web_->send_keys(web_->find("#profile-pin"), "4321");
    web_->send_keys(web_->find("#profile-pin-confirm"), "4321");
    shot("-settings");
    click_button(*web_, "Salvar Alterações");
    wait_for_text(*web_, "[role=status]", kWrongPin);
    web_->wait_until("return document.querySelector('#profile-current-pin').value === '';");
    EXPECT_EQ(dialog_count(*web_), 1u);
    dismiss_toasts(*web_);

    web_->send_keys(web_->find("#profile-current-pin"), kOwnerPin);
    click_button(*web_, "Salvar Alterações");
    wait_for_toast(*web_, "Dados do perfil atualizados com sucesso!");
    EXPECT_FALSE(web_->invoke("login_by_pin", {{"userId", owner_id_}, {"pin", kOwnerPin}}).ok);
    EXPECT_TRUE(web_->invoke("login_by_pin", {{"userId", owner_id_}, {"pin", "4321"}}).ok);
}

}  // namespace
}  // namespace e2e
