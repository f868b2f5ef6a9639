// The dashboard in the real window: the figures of the open register with a recorded visit, and
// the birthday row of a client born on this day.
#include <ctime>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

// Today's month and day as a stored birthday ("1990-MM-DD").
std::string birthday_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "1990-%m-%d", &local);
    return text;
}

class DashboardTest : public AppTest {};

TEST_F(DashboardTest, ShowsTheOpenRegistersFiguresAndABirthday) {
    const std::string owner = create_owner_through_form(*web_, "Lumo Varest", "2468");
    must(*web_, "open_cash_register", {{"openedBy", owner}, {"initialAmount", 100}});
    const Json ana = must(*web_, "create_client",
                          {{"name", "Ana Souza"},
                           {"phone", "(11) 98888-7777"},
                           {"birthday", birthday_today()},
                           {"notes", nullptr}});
    must(*web_, "create_client",
         {{"name", "Bruno Lima"}, {"phone", "1"}, {"birthday", "1990-13-x"}, {"notes", nullptr}});
    must(*web_, "create_visit",
         {{"clientId", ana["id"]},
          {"userId", owner},
          {"services", {"Corte Premium"}},
          {"totalAmount", 80},
          {"paymentMethod", "pix"},
          {"notes", nullptr},
          {"tipAmount", 0},
          {"commissionAmount", 40},
          {"servicesDetailed", "[]"}});
    log_in_with_pin(*web_, "2468");

    wait_for_text(*web_, "[data-view=dashboard]", "R$ 80.00");
    const std::string text = view_text(*web_, "dashboard");
    for (const char* expected : {"Painel do Dia", "Caixa Aberto", "1 cortes", "R$ 180.00",
                                 "Fechar Caixa", "Entrada", "Sangria"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
    EXPECT_EQ(text.find("Abrir Caixa"), std::string::npos);
    const Json rows = web_->execute(
        "return [...document.querySelectorAll('[data-testid=birthdays] tbody tr')]"
        ".map((r) => [...r.cells].map((c) => c.textContent));");
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    EXPECT_EQ(rows[0][0], "Ana Souza");
    EXPECT_EQ(rows[0][1], "(11) 98888-7777");
    EXPECT_EQ(rows[0][3], "Hoje! 🎉🎂");
    shot("-dashboard");
}

}  // namespace
}  // namespace e2e
