// Finishing an appointment in the real window: the visit, its sale and the completion go in
// together, so a failure of the last step records nothing, and a retry after a reload records one
// sale, however often it is sent.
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

class FinishingAppointmentTest : public AppTest {};

TEST_F(FinishingAppointmentTest, AFailedCompletionRecordsNothingAndARetryAfterAReloadRecordsOneSale) {
    const std::string owner_id = log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    must(*web_, "open_cash_register", {{"openedBy", owner_id}, {"initialAmount", 100}});
    const std::string client_id =
        must(*web_, "create_client", {{"name", "Vusco Dantas"}, {"phone", "11 98888-7777"}})["id"];
    const std::string today = e2e::today(*web_);
    const std::string appointment_id = must(*web_, "create_appointment",
                                            {{"clientId", client_id},
                                             {"userId", owner_id},
                                             {"serviceId", "s1"},
                                             {"startTime", today + " 10:00"},
                                             {"duration", 30},
                                             {"notes", nullptr}})["id"];
    const auto cash = [&] { return must(*web_, "get_dashboard_metrics")["cash_amount"].get<double>(); };
    const auto visits = [&] { return must(*web_, "get_client_profile", {{"clientId", client_id}})["visits"]; };

    // The visit and its sale go in, then marking the appointment completed fails: all of it goes.
    const std::filesystem::path database = home_.app_data() / "quirovana.db";
    run_sql(database,
            "CREATE TRIGGER refuse_completion BEFORE UPDATE OF status ON appointments "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    open_view(*web_, "Agenda", "agenda");
    click_centred(*web_, web_->wait_for("[data-appointment][data-status=pending]"));
    wait_for_text(*web_, "[role=dialog] h2", "Finalizar Agendamento");
    retype(*web_, "#finish-total", "80");
    click_button(*web_, "Concluir Atendimento");
    wait_for_toast(*web_, "disco cheio");
    web_->wait_for("[role=dialog]");
    EXPECT_EQ(visits().size(), 0u);
    EXPECT_EQ(cash(), 100.0);

    // The page goes (a reload, as when its web process ends); the retry records the sale once.
    run_sql(database, "DROP TRIGGER refuse_completion;");
    reload_page(*web_);
    log_in(*web_, "Lumo Varest", "2468");
    open_view(*web_, "Agenda", "agenda");
    click_centred(*web_, web_->wait_for("[data-appointment][data-status=pending]"));
    wait_for_text(*web_, "[role=dialog] h2", "Finalizar Agendamento");
    retype(*web_, "#finish-total", "80");
    click_button(*web_, "Concluir Atendimento");
    wait_for_toast(*web_, "Atendimento concluído e registrado com sucesso!");
    web_->wait_for("[data-appointment][data-status=completed]");
    shot("-completed");

    // The same call again, as from a form opened before the completion (its reply lost to a
    // reload), is refused and records nothing more.
    const BridgeOutcome again = web_->invoke("create_visit", {{"clientId", client_id},
                                                             {"userId", owner_id},
                                                             {"services", {"Corte Premium"}},
                                                             {"totalAmount", 80},
                                                             {"paymentMethod", "pix"},
                                                             {"tipAmount", 0},
                                                             {"commissionAmount", 40},
                                                             {"servicesDetailed", "[]"},
                                                             {"appointmentId", appointment_id}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "Este agendamento já foi concluído.");
    const Json recorded = visits();
    ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
    EXPECT_EQ(recorded[0]["total_amount"].get<double>(), 80.0);
    EXPECT_EQ(cash(), 180.0);
}

}  // namespace
}  // namespace e2e
