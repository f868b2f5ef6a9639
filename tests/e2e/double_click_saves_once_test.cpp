// A hurried double click on a form's save button in the real window stores one record: the team's
// profile form, the new client form, the service form and a cash withdrawal.
#include <vector>

#include "fixture.h"
#include "page_steps.h"
#include "x11.h"

namespace e2e {
namespace {

// A form reached from a view's button, filled in and saved with a double click.
struct FormCase {
    std::string view, view_key, opener, heading;
    std::vector<std::pair<std::string, std::string>> fields;  // css, text typed
    std::string save, toast;
    std::string list_command, name;  // the list the record appears in, by its name
};

class DoubleClickSavesOnceTest : public AppTest {
  protected:
    // Double-clicks the form's save button as a hurried user does, then waits for the save's
    // toast. WebDriver's own pointer actions wait for the page between two clicks, long enough
    // for a quick save to end; a user's second click does not wait.
    void double_click_save(const std::string& label, const std::string& toast) {
        const Json centre = web_->execute(
            "const b = document.evaluate(arguments[0], document, null,"
            "  XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;"
            "const r = b.getBoundingClientRect();"
            "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
            Json::array({"//*[@role='dialog']" + button(label)}));
        ASSERT_TRUE(double_click_in_window(shared_display(), kWindowTitle, centre[0], centre[1]));
        wait_for_toast(*web_, toast);
    }

    // How many records of a list command carry `name`.
    size_t named(const std::string& command, const std::string& name) {
        size_t count = 0;
        for (const Json& record : must(*web_, command)) {
            if (record["name"] == name) ++count;
        }
        return count;
    }
};

TEST_F(DoubleClickSavesOnceTest, EachFormStoresOneRecord) {
    log_in_as_new_owner(*web_, "Lumo Varest", "2468");

    const std::vector<FormCase> forms = {
        {"Gerenciar Equipe",
         "team",
         "Novo Profissional",
         "Novo Profissional",
         {{"#team-name", "Brisel Quental"}, {"#team-pin", "1357"}},
         "Salvar Perfil",
         "Novo profissional adicionado com sucesso!",
         "get_users",
         "Brisel Quental"},
        {"Clientes & Galeria",
         "clients",
         "Novo Cliente",
         "Cadastrar Novo Cliente",
         {{"#new-client-name", "Vusco Dantas"}, {"#new-client-phone", "11 98888-7777"}},
         "Cadastrar Cliente",
         "Cliente cadastrado com sucesso!",
         "get_clients",
         "Vusco Dantas"},
        {"Gerenciar Serviços",
         "services",
         "Novo Serviço",
         "Novo Serviço",
         {{"#service-name", "Pigmentação de Barba"}, {"#service-price", "15"}},
         "Salvar Serviço",
         "Novo serviço adicionado com sucesso!",
         "get_services",
         "Pigmentação de Barba"},
    };
    for (const FormCase& form : forms) {
        SCOPED_TRACE(form.heading);
        open_view(*web_, form.view, form.view_key);
        click_button(*web_, form.opener);
        wait_for_text(*web_, "[role=dialog]", form.heading);
        for (const auto& [css, text] : form.fields) web_->send_keys(web_->find(css), text);
        shot("-" + form.view_key);
        double_click_save(form.save, form.toast);
        EXPECT_EQ(named(form.list_command, form.name), 1u);
    }

    // A withdrawal: one debit, and the drawer 30 lighter.
    const std::string owner_id = must(*web_, "get_users")[0]["id"];
    must(*web_, "open_cash_register", {{"openedBy", owner_id}, {"initialAmount", 100}});
    open_view(*web_, "Fluxo de Caixa", "cash");
    web_->click(web_->wait_for_xpath("//button[normalize-space(.)='Sangria']"));
    wait_for_text(*web_, "[role=dialog] h2", "🔴 Registrar Sangria");
    web_->send_keys(web_->find("#cash-movement-amount"), "30");
    web_->send_keys(web_->find("#cash-movement-description"), "Almoço");
    shot("-withdrawal");
    double_click_save("Confirmar Sangria", "Retirada registrada com sucesso!");
    const Json debits =
        must(*web_, "get_cash_debits", {{"filterUserId", nullptr}, {"filterStatus", "pending"}});
    EXPECT_EQ(debits.size(), 1u) << debits.dump();
    EXPECT_EQ(must(*web_, "get_dashboard_metrics")["cash_amount"], 70.0);
}

}  // namespace
}  // namespace e2e
