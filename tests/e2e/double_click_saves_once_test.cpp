// A hurried double click on a form's save button in the real window stores one record: the team's
// profile form, the new client form, the service form and a cash withdrawal.
#include "fixture.h"
#include "shop_steps.h"
#include "x11.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";

class DoubleClickSavesOnceTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        shop_ = std::make_unique<ShopSteps>(*web_);
        shop_->log_in_as_new_owner(kOwner, kOwnerPin);
    }

    // Opens a form from the view's button and waits for its heading.
    void open_form(const std::string& opener, const std::string& heading) {
        web_->click(web_->find_xpath(button(opener)));
        wait_for_text(*web_, "[role=dialog]", heading);
    }

    // Double-clicks the form's save button as a hurried user does, then waits for the save's
    // toast. WebDriver's own pointer actions wait for the page between two clicks, long enough
    // for a quick save to end; a user's second click does not wait.
    void double_click_save(const std::string& label, const std::string& toast,
                           const std::string& form) {
        shot("-" + form);
        const Json centre = web_->execute(
            "const b = document.evaluate(arguments[0], document, null,"
            "  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;"
            "const r = b.getBoundingClientRect();"
            "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
            Json::array({"//*[@role='dialog']" + button(label)}));
        ASSERT_TRUE(double_click_in_window(shared_display(), kWindowTitle, centre[0], centre[1]));
        shop_->wait_for_toast(toast);
    }

    // How many records of a list command carry `name`.
    size_t named(const std::string& command, const std::string& name) {
        size_t count = 0;
        for (const Json& record : must(*web_, command)) {
            if (record["name"] == name) ++count;
        }
        return count;
    }

    std::unique_ptr<ShopSteps> shop_;
};

TEST_F(DoubleClickSavesOnceTest, EachFormStoresOneRecord) {
    open_view(*web_, "Gerenciar Equipe", "team");
    open_form("Novo Profissional", "Novo Profissional");
    web_->send_keys(web_->find("#team-name"), "Brisel Quental");
    web_->send_keys(web_->find("#team-pin"), "1357");
    double_click_save("Salvar Perfil", "Novo profissional adicionado com sucesso!", "team");
    EXPECT_EQ(named("get_users", "Brisel Quental"), 1u);

    open_view(*web_, "Clientes & Galeria", "clients");
    open_form("Novo Cliente", "Cadastrar Novo Cliente");
    web_->send_keys(web_->find("#new-client-name"), "Vusco Dantas");
    web_->send_keys(web_->find("#new-client-phone"), "11 98888-7777");
    double_click_save("Cadastrar Cliente", "Cliente cadastrado com sucesso!", "client");
    EXPECT_EQ(named("get_clients", "Vusco Dantas"), 1u);

    open_view(*web_, "Gerenciar Serviços", "services");
    open_form("Novo Serviço", "Novo Serviço");
    web_->send_keys(web_->find("#service-name"), "Pigmentação de Barba");
    web_->send_keys(web_->find("#service-price"), "15");
    double_click_save("Salvar Serviço", "Novo serviço adicionado com sucesso!", "service");
    EXPECT_EQ(named("get_services", "Pigmentação de Barba"), 1u);

    const std::string owner_id = must(*web_, "get_users")[0]["id"];
    must(*web_, "open_cash_register", {{"openedBy", owner_id}, {"initialAmount", 100}});
    open_view(*web_, "Fluxo de Caixa", "cash");
    web_->click(web_->wait_for_xpath("//button[normalize-space(.)='Sangria']"));
    wait_for_text(*web_, "[role=dialog] h2", "🔴 Registrar Sangria");
    web_->send_keys(web_->find("#cash-movement-amount"), "30");
    web_->send_keys(web_->find("#cash-movement-description"), "Almoço");
    double_click_save("Confirmar Sangria", "Retirada registrada com sucesso!", "withdrawal");
    const Json debits =
        must(*web_, "get_cash_debits", {{"filterUserId", nullptr}, {"filterStatus", "pending"}});
    EXPECT_EQ(debits.size(), 1u) << debits.dump();
    EXPECT_EQ(must(*web_, "get_dashboard_metrics")["cash_amount"], 70.0);
}

}  // namespace
}  // namespace e2e
