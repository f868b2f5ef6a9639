// The team view and the agenda in the real window: an owner adds a professional with a commission
// override, books an appointment, and finishes it with a second service and a typed total. The
// visit recorded must carry the scaled commission and the per-service detail to the cent.
#include "fixture.h"
#include "shop_steps.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kBarber = "Brisel Quental";
constexpr const char* kClient = "Vusco Dantas";

class TeamAgendaTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        shop_ = std::make_unique<ShopSteps>(*web_);
        shop_->log_in_as_new_owner(kOwner, kOwnerPin);
    }

    std::string owner_id() { return must(*web_, "get_users")[0]["id"]; }

    // The profile of `name` as the native side has it.
    Json user_named(const std::string& name) {
        for (const Json& user : must(*web_, "get_users")) {
            if (user["name"] == name) return user;
        }
        throw WebDriverError("no profile named " + name);
    }

    // The block of the one appointment on screen, once it shows `status`.
    std::string wait_for_block(const std::string& status) {
        return web_->wait_for("[data-appointment][data-status=" + status + "]");
    }

    std::unique_ptr<ShopSteps> shop_;
};

TEST_F(TeamAgendaTest, ProfessionalWithOverrideBooksAndFinishesAnAppointment) {
    must(*web_, "open_cash_register", {{"openedBy", owner_id()}, {"initialAmount", 100}});
    const std::string client_id =
        must(*web_, "create_client", {{"name", kClient}, {"phone", "11 98888-7777"}})["id"];

    // The team form: a new professional with 40 % on "Barba Terapia" (s2) instead of 50 %.
    open_view(*web_, "Gerenciar Equipe");
    wait_for_text(*web_, "h1", "Gerenciamento da Equipe");
    web_->click(web_->find_xpath(button("Novo Profissional")));
    wait_for_text(*web_, "[role=dialog] h2", "Novo Profissional");
    web_->send_keys(web_->find("#team-name"), kBarber);
    web_->send_keys(web_->find("#team-pin"), "13a57");
    EXPECT_EQ(web_->execute("return document.querySelector('#team-pin').value;"), "1357");
    web_->wait_for("#override-s2");
    web_->send_keys(web_->find("#override-s2"), "40");
    EXPECT_EQ(web_->execute("return document.querySelector('[role=dialog]').offsetWidth;"),
              56 * 16);
    save_screenshot("-team-form");
    web_->click(web_->find_xpath(button("Salvar Perfil")));
    shop_->wait_for_toast("Novo profissional adicionado com sucesso!");
    wait_for_text(*web_, "article", kBarber);
    const Json barber = user_named(kBarber);
    EXPECT_EQ(barber["service_commissions"], "{\"s2\":40}");
    EXPECT_EQ(barber["show_in_agenda"], 1);
    save_screenshot("-team");

    // The agenda: the new professional's column, and a booking at 10:00 for "Corte Premium".
    open_view(*web_, "Agenda");
    web_->wait_for("[data-professional='" + barber["id"].get<std::string>() + "']");
    web_->click(web_->find_xpath(button("Novo Agendamento")));
    wait_for_text(*web_, "[role=dialog] h2", "Novo Agendamento");
    shop_->choose("#booking-client", client_id);
    shop_->choose("#booking-professional", barber["id"]);
    shop_->choose("#booking-service", "s1");
    shop_->choose("#booking-slot", "10:00");
    EXPECT_EQ(web_->execute("return document.querySelector('#booking-duration').value;"), "30");
    web_->click(web_->find_xpath(button("Confirmar Agendamento")));
    shop_->wait_for_toast("Agendamento criado com sucesso!");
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
    shop_->retype("#finish-total", "80");
    web_->send_keys(web_->find("#finish-tip"), "10");
    // Commission 39 x 80 / 85 = 36.705..., plus the tip for the professional; the rest for the shop.
    wait_for_text(*web_, "[data-testid=split-professional]", "R$ 46.71");
    wait_for_text(*web_, "[data-testid=split-shop]", "R$ 43.29");
    save_screenshot("-finish-form");
    web_->click(web_->find_xpath(button("Concluir Atendimento")));
    shop_->wait_for_toast("Atendimento concluído e registrado com sucesso!");
    wait_for_block("completed");
    // Green once its colour transition has run.
    EXPECT_NO_THROW(web_->wait_until("const block = document.querySelector('[data-appointment]');"
                                     "const [r, g, b] = getComputedStyle(block).backgroundColor"
                                     ".match(/[\\d.]+/g).map(Number); return g > r + 20 && g > b;",
                                     3s))
        << "the completed block is not green";
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[role=dialog]').length;"), 0);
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
TEST_F(TeamAgendaTest, HiddenProfessionalHasNoColumnAndCancelLeavesTheFinishFormClosed) {
    const Json hidden = must(*web_, 
        "create_user", {{"name", "Oculto Silva"}, {"pin", "1111"}, {"role", "barber"}});
    must(*web_, "update_user", {{"id", hidden["id"]},
                                {"name", "Oculto Silva"},
                                {"role", "barber"},
                                {"showInAgenda", 0}});
    const std::string client_id = must(*web_, "create_client", {{"name", kClient}, {"phone", ""}})["id"];
    const std::string today = web_->execute(
        "const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]"
        ".map((n, i) => String(n).padStart(i ? 2 : 4, '0')).join('-');");
    must(*web_, "create_appointment", {{"clientId", client_id},
                                       {"userId", owner_id()},
                                       {"serviceId", "s3"},
                                       {"startTime", today + " 09:00"},
                                       {"duration", 15},
                                       {"notes", nullptr}});

    open_view(*web_, "Agenda");
    wait_for_block("pending");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[data-professional]').length;"), 1);
    web_->click(web_->find_xpath(button("Novo Agendamento")));
    EXPECT_EQ(web_->execute("return [...document.querySelectorAll('#booking-professional option')]"
                            ".map((o) => o.textContent);"),
              Json::array({"Selecione o Barbeiro", kOwner}));
    web_->click(web_->find("[role=dialog] button[aria-label=Fechar]"));

    // The control shows while the pointer is over the block; the click moves the pointer there.
    web_->click(web_->find("[data-appointment] button[title='Cancelar agendamento']"));
    EXPECT_EQ(web_->alert_text(), "Deseja realmente cancelar este agendamento?");
    web_->accept_alert();
    shop_->wait_for_toast("Agendamento cancelado com sucesso!");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[role=dialog]').length;"), 0);
    web_->wait_until("return document.querySelectorAll('[data-appointment]').length === 0;");
    EXPECT_EQ(must(*web_, "get_appointments").size(), 0u);
}

}  // namespace
}  // namespace e2e
