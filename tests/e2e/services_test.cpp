// The services view in the real window: the catalogue edited through its form.
#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

// Walks through the catalogue page in one pass: reads a starting card, adds a service by the form,
// edits it, then removes another that has an appointment. The client, appointment and visit are
// set up by direct commands, while the catalogue changes go through the page. Results are read
// back from both the cards and the commands. The helpers find a card by its heading, so later
// steps depend on the names left by earlier ones.
class ServicesTest : public AppTest {
  protected:
    // The text of the card that shows `name`.
    std::string card_text(const std::string& name) {
        // The heading must match exactly, blanks at the ends included. With no such card the
        // script returns null, and get<std::string>() throws on that instead of yielding an empty
        // text. It does not wait, so the card has to be on the page already.
        return web_
            ->execute(
                "const card = [...document.querySelectorAll('[data-service-id]')]"
                "  .find((c) => c.querySelector('h2').textContent === arguments[0]);"
                "return card ? card.textContent : null;",
                Json::array({name}))
            .get<std::string>();
    }

    // The button's path is appended to the card's, so a label repeated on every card still hits
    // the right one. The name sits between single quotes in the XPath and so must not contain one.
    void click_on_card(const std::string& name, const std::string& label) {
        web_->click(
            web_->find_xpath("//li[@data-service-id][.//h2[. = '" + name + "']]" + button(label)));
    }
};

// An administrator adds, edits and removes services; removing one takes its appointments off the
// agenda and leaves the visits that used it as they were.
TEST_F(ServicesTest, AddEditAndRemoveAServiceKeepingThePastVisits) {
    const std::string owner_id = log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    const Json client =
        must(*web_, "create_client", {{"name", "Brisel Quental"}, {"phone", "11 90000-0000"}});
    // The appointment points at the service by id, and it has to be the service removed below for
    // the final count to drop from 1 to 0.
    must(*web_, "create_appointment",
         {{"clientId", client["id"]},
          {"userId", owner_id},
          {"serviceId", "s1"},
          {"startTime", "2030-01-15 10:00"},
          {"duration", 30},
          {"notes", nullptr}});
    must(*web_, "open_cash_register", {{"openedBy", owner_id}, {"initialAmount", 0}});
    // The visit carries the service's name and price as plain text, not its id. The commission of
    // 25 is 50% of the 50 charged.
    must(*web_, "create_visit",
         {{"clientId", client["id"]},
          {"userId", owner_id},
          {"services", {"Corte Premium"}},
          {"totalAmount", 50},
          {"paymentMethod", "cash"},
          {"notes", nullptr},
          {"tipAmount", 0},
          {"commissionAmount", 25},
          {"servicesDetailed", "Corte Premium (R$ 50.00)"}});

    open_view(*web_, "Gerenciar Serviços", "services");
    wait_for_text(*web_, "[data-service-id]", "Corte Premium");
    EXPECT_NE(card_text("Corte Premium").find("R$ 50.00"), std::string::npos);
    EXPECT_NE(card_text("Corte Premium").find("Comissão Padrão: 50%"), std::string::npos);
    shot("-list");

    // Adding: the name keeps its blanks at the ends.
    click_button(*web_, "Novo Serviço");
    web_->wait_for("[role=dialog]", "Novo Serviço");
    web_->send_keys(web_->find("#service-name"), " Pigmentação ");
    web_->send_keys(web_->find("#service-price"), "40.5");
    set_field(*web_, "#service-duration", "45");
    shot("-form");
    click_button(*web_, "Salvar Serviço");
    wait_for_text(*web_, "[role=status]", "Novo serviço adicionado com sucesso!");
    wait_for_text(*web_, "[data-service-id] h2", " Pigmentação ");
    EXPECT_NE(card_text(" Pigmentação ").find("R$ 40.50"), std::string::npos);
    EXPECT_NE(card_text(" Pigmentação ").find("Duração: 45 minutos"), std::string::npos);
    // Stays null when no stored name matches with its blanks, so the assertion after the loop
    // stops the test before any field is read.
    Json stored = nullptr;
    for (const Json& service : must(*web_, "get_services")) {
        if (service["name"] == " Pigmentação ") stored = service;
    }
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["price"], 40.5);
    // No commission was typed into the form, so 50 is the default.
    EXPECT_EQ(stored["commission_rate"], 50);

    // Editing: the form holds the plain numbers; the new rate shows on the card.
    click_on_card(" Pigmentação ", "Editar");
    web_->wait_for("[role=dialog]", "Editar Serviço");
    EXPECT_EQ(web_->execute("return document.querySelector('#service-price').value;"), "40.5");
    set_field(*web_, "#service-commission", "35");
    set_field(*web_, "#service-price", "42");
    click_button(*web_, "Salvar Serviço");
    wait_for_text(*web_, "[role=status]", "Serviço atualizado com sucesso!");
    wait_for_dialogs_closed(*web_);
    // Waits for the new price because card_text reads the page at once and could still see the old
    // card.
    wait_for_text(*web_, "[data-service-id]", "R$ 42.00");
    EXPECT_NE(card_text(" Pigmentação ").find("Comissão Padrão: 35%"), std::string::npos);

    // Removing a service with an appointment: asked first, then gone with the appointment.
    ASSERT_EQ(must(*web_, "get_appointments").size(), 1u);
    click_on_card("Corte Premium", "Remover");
    EXPECT_EQ(wait_for_alert(*web_),
              "Tem certeza que deseja remover este serviço? Isso não alterará o histórico de "
              "atendimentos existentes.");
    // The browser's alert blocks further page commands until it is answered.
    web_->accept_alert();
    wait_for_text(*web_, "[role=status]", "Serviço removido com sucesso!");
    web_->wait_until(
        "return ![...document.querySelectorAll('[data-service-id] h2')]"
        ".some((h) => h.textContent === 'Corte Premium');");
    shot("-removed");
    EXPECT_EQ(must(*web_, "get_appointments").size(), 0u);
    const Json profile = must(*web_, "get_client_profile", {{"clientId", client["id"]}});
    EXPECT_NE(profile.dump().find("Corte Premium"), std::string::npos) << profile.dump();
}

}  // namespace
}  // namespace e2e
