// The team view and the agenda in the real window: an owner adds a professional with a commission
// override, books an appointment, and finishes it with a second service and a typed total. The
// visit recorded must carry the scaled commission and the per-service detail to the cent.
#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kBarber = "Brisel Quental";
constexpr const char* kClient = "Vusco Dantas";

class AgendaTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        owner_id_ = log_in_as_new_owner(*web_, kOwner, kOwnerPin);
    }

    // The block of the one appointment on screen, once it shows `status`.
    std::string wait_for_block(const std::string& status) {
        return web_->wait_for("[data-appointment][data-status=" + status + "]");
    }

    std::string owner_id_;
};

TEST_F(AgendaTest, ProfessionalWithOverrideBooksAndFinishesAnAppointment) {
    must(*web_, "open_cash_register", {{"openedBy", owner_id_}, {"initialAmount", 100}});
    const std::string client_id =
        must(*web_, "create_client", {{"name", kClient}, {"phone", "11 98888-7777"}})["id"];

    // The team form: a new professional with 40 % on "Barba Terapia" (s2) instead of 50 %.
    open_view(*web_, "Gerenciar Equipe");
    wait_for_text(*web_, "h1", "Gerenciamento da Equipe");
    click_button(*web_, "Novo Profissional");
    wait_for_text(*web_, "[role=dialog] h2", "Novo Profissional");
    web_->send_keys(web_->find("#team-name"), kBarber);
    web_->send_keys(web_->find("#team-pin"), "13a57");
    EXPECT_EQ(web_->execute("return document.querySelector('#team-pin').value;"), "1357");
    web_->wait_for("#override-s2");
    web_->send_keys(web_->find("#override-s2"), "40");
    EXPECT_EQ(web_->execute("return document.querySelector('[role=dialog]').offsetWidth;"),
              56 * 16);
    save_screenshot("-team-form");
    click_button(*web_, "Salvar Perfil");
    wait_for_toast(*web_, "Novo profissional adicionado com sucesso!");
    wait_for_text(*web_, "article", kBarber);
    const Json barber = profile_named(*web_, kBarber);
    EXPECT_EQ(barber["service_commissions"], "{\"s2\":40}");
    EXPECT_EQ(barber["show_in_agenda"], 1);
    save_screenshot("-team");

    // The agenda: the new professional's column, and a booking at 10:00 for "Corte Premium".
    open_view(*web_, "Agenda");
    web_->wait_for("[data-professional='" + barber["id"].get<std::string>() + "']");
    click_button(*web_, "Novo Agendamento");
    wait_for_text(*web_, "[role=dialog] h2", "Novo Agendamento");
    choose(*web_, "#booking-client", client_id);
    choose(*web_, "#booking-professional", barber["id"]);
    choose(*web_, "#booking-service", "s1");
    choose(*web_, "#booking-slot", "10:00");
    EXPECT_EQ(web_->execute("return document.querySelector('#booking-duration').value;"), "30");
    click_button(*web_, "Confirmar Agendamento");
    wait_for_toast(*web_, "Agendamento criado com sucesso!");
    const std::string pending = wait_for_block("pending");
    // 10:00 is 8 quarter hours after the opening at 08:00: 8 x 64 px; 30 minutes are 2 x 64 - 2.
    EXPECT_EQ(web_->execute("const b = document.querySelector('[data-appointment]');"
                            "return [b.style.top, b.style.height];"),
              Json::array({"512px", "126px"}));
    save_screenshot("-booked");

    // Finishing: a second service keeps the total at 50, then the owner types 80 and a tip of 10.
    web_->click(pending);
    wait_for_text(*web_, "[role=dialog] h2", std::string("Finalizar Agendamento — ") + kClient);
    web_->click(web_->find_xpath("//form[@role='dialog']//button[contains(., 'Barba Terapia')]"));
    wait_for_text(*web_, "[data-testid=split-professional]", "R$ 22.94");
    retype(*web_, "#finish-total", "80");
    web_->send_keys(web_->find("#finish-tip"), "10");
    // Commission 39 x 80 / 85 = 36.705..., plus the tip for the professional; the rest for the
    // shop.
    wait_for_text(*web_, "[data-testid=split-professional]", "R$ 46.71");
    wait_for_text(*web_, "[data-testid=split-shop]", "R$ 43.29");
    save_screenshot("-finish-form");
    click_button(*web_, "Concluir Atendimento");
    wait_for_toast(*web_, "Atendimento concluído e registrado com sucesso!");
    wait_for_block("completed");
    // Green once its colour transition has run.
    EXPECT_NO_THROW(
        web_->wait_until("const block = document.querySelector('[data-appointment]');"
                         "const [r, g, b] = getComputedStyle(block).backgroundColor"
                         ".match(/[\\d.]+/g).map(Number); return g > r + 20 && g > b;",
                         3s))
        << "the completed block is not green";
    EXPECT_EQ(dialog_count(*web_), 0u);
    save_screenshot("-finished");

    // What was recorded, read back as the client profile shows it.
    const Json profile = must(*web_, "get_client_profile", {{"clientId", client_id}});
    ASSERT_EQ(profile["visits"].size(), 1u);
    const Json& visit = profile["visits"][0];
    EXPECT_EQ(visit["barber_name"], kBarber);
    EXPECT_EQ(visit["services"], "[\"Corte Premium\",\"Barba Terapia\"]");
    EXPECT_EQ(visit["total_amount"].get<double>(), 80.0);
    EXPECT_EQ(visit["tip_amount"].get<double>(), 10.0);
    EXPECT_EQ(visit["payment_method"], "pix");
    EXPECT_EQ(visit["commission_amount"].get<double>(), 39.0 * (80.0 / 85.0));
    EXPECT_EQ(visit["services_detailed"],
              "[{\"id\":\"s1\",\"name\":\"Corte Premium\",\"price\":50,\"commission_rate\":50,"
              "\"commission_paid\":25},{\"id\":\"s2\",\"name\":\"Barba Terapia\",\"price\":35,"
              "\"commission_rate\":40,\"commission_paid\":14}]");
    const Json appointments = must(*web_, "get_appointments");
    ASSERT_EQ(appointments.size(), 1u);
    EXPECT_EQ(appointments[0]["status"], "completed");

    // The dashboard's figures are those of the open register: the sale is the total plus the tip.
    open_view(*web_, "Painel Geral");
    const Json metrics = must(*web_, "get_dashboard_metrics");
    EXPECT_EQ(metrics["visits_count"], 1);
    EXPECT_EQ(metrics["total_revenue"].get<double>(), 90.0);
    EXPECT_EQ(metrics["cash_amount"].get<double>(), 190.0);
}

// Cancelling through the control on a pending block, which must not open the finish form; a
// professional hidden from the agenda has no column and is not offered for booking.
TEST_F(AgendaTest, HiddenProfessionalHasNoColumnAndCancelLeavesTheFinishFormClosed) {
    const Json hidden =
        must(*web_, "create_user", {{"name", "Oculto Silva"}, {"pin", "1111"}, {"role", "barber"}});
    must(*web_, "update_user",
         {{"id", hidden["id"]}, {"name", "Oculto Silva"}, {"role", "barber"}, {"showInAgenda", 0}});
    const std::string client_id =
        must(*web_, "create_client", {{"name", kClient}, {"phone", ""}})["id"];
    const std::string today = e2e::today(*web_);
    must(*web_, "create_appointment",
         {{"clientId", client_id},
          {"userId", owner_id_},
          {"serviceId", "s3"},
          {"startTime", today + " 09:00"},
          {"duration", 15},
          {"notes", nullptr}});

    open_view(*web_, "Agenda");
    wait_for_block("pending");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[data-professional]').length;"), 1);
    click_button(*web_, "Novo Agendamento");
    EXPECT_EQ(web_->execute("return [...document.querySelectorAll('#booking-professional option')]"
                            ".map((o) => o.textContent);"),
              Json::array({"Selecione o Barbeiro", kOwner}));
    close_dialog(*web_);

    // The control shows while the pointer is over the block; the click moves the pointer there.
    web_->click(web_->find("[data-appointment] button[title='Cancelar agendamento']"));
    EXPECT_EQ(web_->alert_text(), "Deseja realmente cancelar este agendamento?");
    web_->accept_alert();
    wait_for_toast(*web_, "Agendamento cancelado com sucesso!");
    EXPECT_EQ(dialog_count(*web_), 0u);
    web_->wait_until("return document.querySelectorAll('[data-appointment]').length === 0;");
    EXPECT_EQ(must(*web_, "get_appointments").size(), 0u);
}

}  // namespace
}  // namespace e2e
