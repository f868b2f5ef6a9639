// The team view and the agenda in the real window: an owner adds a professional with a commission
// override, books an appointment, and finishes it with a second service and a typed total. The
// visit recorded must carry the scaled commission and the per-service detail to the cent. And the
// agenda of a shop with eight professionals on a laptop's screen: the grid scrolled sideways, a
// free quarter hour booked by a click, a client found by typing.
#include <string>

#include "fixture.h"
#include "page_steps.h"
#include "x11.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kBarber = "Brisel Quental";
constexpr const char* kClient = "Vusco Dantas";
constexpr int kLaptopWidth = 1366;
constexpr int kLaptopHeight = 768;

class AgendaTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        owner_id_ = log_in_as_new_owner(*web_, kOwner, kOwnerPin);
    }

    // The first and last quarter hour a block covers, read against the grid's row lines as the
    // eye reads it: the row its top lies on and the row its bottom lies in.
    Json quarter_hours_covered(const std::string& block) {
        return web_->execute(
            "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
            "const rows = [...document.querySelectorAll('[data-row]')]"
            "  .map((line) => [line.dataset.row, line.getBoundingClientRect().top]);"
            "const rowAt = (y) => rows.filter(([, top]) => top <= y + 1).pop()[0];"
            "return [rowAt(b.top), rowAt(b.bottom)];",
            Json::array({block}));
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
    // With its overrides the form is wide enough to show them beside the fields.
    EXPECT_EQ(web_->execute("const field = document.querySelector('#team-name');"
                            "const panel = document.querySelector('[data-testid=overrides-panel]');"
                            "return panel.getBoundingClientRect().left >"
                            "  field.getBoundingClientRect().right;"),
              true);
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
    // 30 minutes from 10:00: the 10:00 and 10:15 rows.
    EXPECT_EQ(quarter_hours_covered("[data-appointment]"), Json::array({"10:00", "10:15"}));
    save_screenshot("-booked");

    // Finishing: a second service keeps the total at 50, then the owner types 80 and a tip of 10.
    click_centred(*web_, pending);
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
    click_centred(*web_, web_->find("[data-appointment] button[title='Cancelar agendamento']"));
    EXPECT_EQ(web_->alert_text(), "Deseja realmente cancelar este agendamento?");
    web_->accept_alert();
    wait_for_toast(*web_, "Agendamento cancelado com sucesso!");
    EXPECT_EQ(dialog_count(*web_), 0u);
    web_->wait_until("return document.querySelectorAll('[data-appointment]').length === 0;");
    EXPECT_EQ(must(*web_, "get_appointments").size(), 0u);
}

// Where the grid's parts lie once it is scrolled to its right end: the columns must end where the
// box ends, with the head row's background and the row lines reaching the last one, and the hours
// still at the left.
constexpr const char* kGridScrolledRight = R"JS(
    const grid = document.querySelector('[data-testid=agenda-grid]');
    const box = grid.getBoundingClientRect();
    const columns = [...grid.querySelectorAll('[data-column]')];
    const last = columns[columns.length - 1].getBoundingClientRect();
    const head = grid.querySelector('[data-professional]').parentElement.getBoundingClientRect();
    const lines = grid.querySelector('[data-testid=row-lines]');
    const times = grid.querySelector('[data-testid=time-column]').getBoundingClientRect();
    const hoursHead = [...grid.querySelectorAll('div')].find((d) => d.textContent.trim() === 'Horários');
    // What the user sees at the middle of a label in view: the label, in front of the columns.
    const label = [...grid.querySelectorAll('[data-testid=time-column] text')]
      .map((text) => text.getBoundingClientRect())
      .find((r) => r.top >= head.bottom && r.bottom <= box.bottom - 16);
    const seen = label && document.elementFromPoint(label.x + label.width / 2, label.y + label.height / 2);
    return {
      scrolled: grid.scrollLeft > 0 && grid.scrollLeft + grid.clientWidth >= grid.scrollWidth - 1,
      columns: columns.length,
      last_column_ends_at_box: Math.abs(last.right - (box.left + grid.clientLeft + grid.clientWidth)) <= 1,
      head_reaches_last: head.right >= last.right - 1,
      lines_reach_last: lines.getBoundingClientRect().right >= last.right - 1,
      row_lines: lines.querySelectorAll('line').length,
      hours_at_left: Math.abs(times.left - (box.left + grid.clientLeft)) <= 1,
      hours_head_at_left: Math.abs(hoursHead.getBoundingClientRect().left - (box.left + grid.clientLeft)) <= 1,
      label_in_front: Boolean(seen && seen.closest('[data-testid=time-column]')),
    };
)JS";

// Whether the row the grid opened on (the current time's quarter, or the day's first appointment
// at `arguments[0]` when earlier, within the business hours of 06:00 to 22:00) shows below the
// head row.
constexpr const char* kOpeningRowInView = R"JS(
    const [first] = arguments;
    const now = new Date();
    const minutes = (text) => Number(text.slice(0, 2)) * 60 + Number(text.slice(3, 5));
    let target = Math.min(now.getHours() * 60 + now.getMinutes(), minutes(first));
    target = Math.max(6 * 60, Math.min(21 * 60 + 45, target - (target % 15)));
    const slot = `${String(Math.floor(target / 60)).padStart(2, '0')}:${String(target % 60).padStart(2, '0')}`;
    const grid = document.querySelector('[data-testid=agenda-grid]');
    const headBottom = grid.querySelector('[data-professional]').getBoundingClientRect().bottom;
    const row = grid.querySelector(`[data-testid=time-column] text[data-slot="${slot}"]`).getBoundingClientRect();
    return row.top >= headBottom - 1 && row.bottom <= grid.getBoundingClientRect().bottom + 1 ? slot : null;
)JS";

// A shop of eight professionals and a few hundred clients, open from 06:00 to 22:00 (so that at
// most times of the day the grid opens scrolled), on a laptop's screen, with mouse and keyboard.
TEST_F(AgendaTest, EightProfessionalsOnALaptopScreen) {
    ASSERT_TRUE(activate_window(shared_display(), kWindowTitle));
    web_->set_window_size(kLaptopWidth, kLaptopHeight);
    web_->wait_until("return innerWidth === arguments[0] && innerHeight === arguments[1];", 10s,
                     Json::array({kLaptopWidth, kLaptopHeight}));
    Json calls = Json::array();
    for (int i = 1; i <= 7; ++i) {
        calls.push_back({"create_user",
                         {{"name", "Barbeiro " + std::to_string(i)}, {"pin", "1357"}, {"role", "barber"}}});
    }
    for (int i = 1; i <= 300; ++i) {
        calls.push_back({"create_client",
                         {{"name", "Cliente " + std::to_string(1000 + i)},
                          {"phone", "(11) 9" + std::to_string(1000 + i) + "-0000"}}});
    }
    calls.push_back({"create_client", {{"name", "Joaquim Araújo"}, {"phone", "(21) 3333-5678"}}});
    calls.push_back({"save_business_hours", {{"opening", "06:00"}, {"closing", "22:00"}}});
    const Json replies = invoke_in_order(*web_, calls);
    const std::string last_professional = replies[6]["id"];
    const std::string regular = replies[replies.size() - 2]["id"];
    const std::string today = e2e::today(*web_);
    must(*web_, "create_appointment", {{"clientId", regular},
                                       {"userId", owner_id_},
                                       {"serviceId", "s3"},
                                       {"startTime", today + " 15:00"},
                                       {"duration", 30},
                                       {"notes", nullptr}});

    open_view(*web_, "Agenda", "agenda");
    web_->wait_for("[data-column='" + last_professional + "']");
    EXPECT_FALSE(web_->execute(kOpeningRowInView, Json::array({"15:00"})).is_null())
        << "the grid did not open on the current time or the day's first appointment";

    web_->execute(
        "const grid = document.querySelector('[data-testid=agenda-grid]');"
        "grid.scrollLeft = grid.scrollWidth; return null;");
    const Json grid = web_->wait_until(
        std::string("const r = (() => {") + kGridScrolledRight + "})(); return r.scrolled ? r : null;");
    EXPECT_EQ(grid["columns"], 8);
    EXPECT_EQ(grid["row_lines"], 16 * 4 + 1);
    for (const char* check : {"last_column_ends_at_box", "head_reaches_last", "lines_reach_last",
                              "hours_at_left", "hours_head_at_left", "label_in_front"}) {
        EXPECT_EQ(grid[check], true) << check << " in " << grid.dump();
    }
    shot("-scrolled-right");

    // A free quarter hour of the last column, pointed at and clicked with the mouse (its row
    // brought to the middle of the grid first).
    const std::string column = "[data-column='" + last_professional + "']";
    const Json point = web_->execute(
        "const grid = document.querySelector('[data-testid=agenda-grid]');"
        "grid.scrollTop = arguments[1] * 64 - grid.clientHeight / 2;"
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [Math.round(r.x + r.width / 2), Math.round(r.y + arguments[1] * 64 + 32)];",
        Json::array({column, (16 - 6) * 4}));
    ASSERT_TRUE(move_in_window(shared_display(), kWindowTitle, point[0], point[1]));
    web_->wait_for(column + " [data-free-slot='16:00']");
    shot("-pointed");
    ASSERT_TRUE(button_in_window(shared_display(), kWindowTitle, point[0], point[1], MouseButton::left));
    wait_for_text(*web_, "[role=dialog] h2", "Novo Agendamento");
    const std::string day = today.substr(8, 2) + "/" + today.substr(5, 2) + "/" + today.substr(0, 4);
    const std::string subtitle =
        web_->execute("return document.querySelector('[data-testid=form-subtitle]').textContent;");
    EXPECT_TRUE(subtitle.starts_with("Para ") && subtitle.ends_with(", " + day)) << subtitle;
    EXPECT_EQ(web_->execute("return document.querySelector('#booking-professional').value;"),
              last_professional);
    EXPECT_EQ(web_->execute("return document.querySelector('#booking-slot').value;"), "16:00");

    // The client, found by typing without accents on the keyboard and chosen with Return.
    click_element(*web_, web_->find("#booking-client-search"));
    web_->wait_until("return document.activeElement.id === 'booking-client-search';");
    ASSERT_TRUE(type_text(shared_display(), "araujo"));
    ASSERT_TRUE(press_key(shared_display(), "Return"));
    web_->wait_until("return document.querySelector('#booking-client').value === arguments[0];", 5s,
                     Json::array({regular}));
    EXPECT_EQ(dialog_count(*web_), 1u);
    choose(*web_, "#booking-service", "s1");
    shot("-booking-form");
    click_button(*web_, "Confirmar Agendamento");
    wait_for_toast(*web_, "Agendamento criado com sucesso!");
    web_->wait_for(column + " [data-appointment]");
    EXPECT_EQ(quarter_hours_covered(column + " [data-appointment]")[0], "16:00");
    shot("-booked-by-slot");
}

}  // namespace
}  // namespace e2e
