// Finishing an appointment whose visit was recorded but whose completion failed, in the real
// window: the form then shows the recorded visit read-only and only completes the appointment, so
// the register holds one sale with the values that were recorded.
#include <sqlite3.h>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

// Runs one statement on the program's database from outside, as another program would.
void run_sql(const std::filesystem::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(database.c_str(), &db);
    char* error = nullptr;
    const int ran =
        opened == SQLITE_OK ? sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) : opened;
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    if (ran != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
}

class FinishAfterFailedCompletionTest : public AppTest {};

TEST_F(FinishAfterFailedCompletionTest, ShowsTheRecordedVisitAndOnlyCompletes) {
    const std::string owner_id = log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    must(*web_, "open_cash_register", {{"openedBy", owner_id}, {"initialAmount", 100}});
    const std::string client_id =
        must(*web_, "create_client", {{"name", "Vusco Dantas"}, {"phone", "11 98888-7777"}})["id"];
    const std::string today = e2e::today(*web_);
    must(*web_, "create_appointment",
         {{"clientId", client_id},
          {"userId", owner_id},
          {"serviceId", "s1"},
          {"startTime", today + " 10:00"},
          {"duration", 30},
          {"notes", nullptr}});

    open_view(*web_, "Agenda", "agenda");
    web_->click(web_->wait_for("[data-appointment][data-status=pending]"));
    wait_for_text(*web_, "[role=dialog] h2", "Finalizar Agendamento");
    retype(*web_, "#finish-total", "80");

    // The visit goes in; marking the appointment completed then fails.
    const std::filesystem::path database = home_.app_data() / "quirovana.db";
    run_sql(database,
            "CREATE TRIGGER refuse_completion BEFORE UPDATE OF status ON appointments "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    click_button(*web_, "Concluir Atendimento");
    wait_for_toast(*web_, "disco cheio");
    wait_for_text(*web_, "[data-testid=form-locked]", "já foi registrado no caixa");
    EXPECT_EQ(web_->execute("const total = document.querySelector('#finish-total');"
                            "return [total.value, total.matches(':disabled')];"),
              Json::array({"80", true}));
    shot("-recorded");

    // The retry completes the appointment and records nothing more.
    run_sql(database, "DROP TRIGGER refuse_completion;");
    click_button(*web_, "Concluir Atendimento");
    wait_for_toast(*web_, "Atendimento concluído e registrado com sucesso!");
    web_->wait_for("[data-appointment][data-status=completed]");
    const Json visits = must(*web_, "get_client_profile", {{"clientId", client_id}})["visits"];
    ASSERT_EQ(visits.size(), 1u) << visits.dump();
    EXPECT_EQ(visits[0]["total_amount"].get<double>(), 80.0);
    EXPECT_EQ(must(*web_, "get_dashboard_metrics")["cash_amount"].get<double>(), 180.0);
}

}  // namespace
}  // namespace e2e
