/*
 * Checks that recording a visit also books its cash sale, and that both are written or neither.
 * The base fixture seeds two users and a client but leaves the register closed, so a test must
 * open one before a visit is accepted. The derived fixture adds a pending appointment and an open
 * register, then finishes the appointment through the command table. Failures are provoked with a
 * closed register, bad values or SQL triggers, after which row counts and the appointment's status
 * show whether anything was left behind.
 */
#include "commands/visits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/cash.h"
#include "commands/clients.h"
#include "shop_test_support.h"

using namespace commands;  // the commands under test

namespace {

using testing_support::expect_error;
using testing_support::expect_ok;

// Expected both when no register was ever opened and when the last one has been closed.
constexpr const char* kNoRegister =
    "Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.";

class VisitsTest : public testing_support::ShopTest {
  protected:
    // The base set-up runs first because the rows added here need the database it prepares.
    void SetUp() override {
        ShopTest::SetUp();
        add_user("u1", "Bruno");
        add_user("u2", "Caixa");
        add_client("c1", "Carla");
    }
    // Opens with 50.0 in the drawer, which counts in the closing balance. It is opened by u2,
    // while visits are made by u1, so a test can tell which of the two a sale names.
    std::string open_register() const { return expect_ok(open_cash_register(state_, "u2", 50.0)); }
    // Returns the Result still wrapped, so a test can expect either a visit or an error. Client,
    // barber, commission and detail text are fixed, and no notes are passed.
    Result<Visit> visit(double total, double tip, const std::string& payment = "pix",
                        const std::vector<std::string>& services = {"Corte"}) const {
        return create_visit(state_, "c1", "u1", services, total, payment, std::nullopt, tip, 20.0,
                            "[detail]");
    }
};

TEST_F(VisitsTest, WithoutAnOpenRegisterNothingIsWritten) {
    EXPECT_EQ(expect_error(visit(50.0, 10.0)), kNoRegister);
    open_register();
    // A register that was opened and closed again must count as none at all.
    expect_ok(close_cash_register(state_, "u2"));
    // The same refusal is checked through the command table, with arguments as JSON.
    EXPECT_EQ(call_error("create_visit",
                         R"({"clientId":"c1","userId":"u1","services":[],"totalAmount":1,)"
                         R"("paymentMethod":"cash","tipAmount":0,"commissionAmount":0,)"
                         R"("servicesDetailed":""})"),
              kNoRegister);
    EXPECT_EQ(count("visits"), 0);
    EXPECT_EQ(count("cash_transactions"), 0);
}

TEST_F(VisitsTest, SaleIsTotalPlusTipStampedLikeTheVisit) {
    const std::string register_id = open_register();
    // The amounts expected are 60, 0 and 35.75. The zero case shows that a free visit still gets
    // its sale row.
    const std::pair<double, double> cases[] = {{50.0, 10.0}, {0.0, 0.0}, {35.5, 0.25}};
    for (const auto& [total, tip] : cases) {
        SCOPED_TRACE(total);
        // Clears the sale of the previous pass so the query below finds exactly one row. The
        // visits are left to pile up and are counted after the loop.
        exec("DELETE FROM cash_transactions");
        const Visit v = expect_ok(visit(total, tip));
        EXPECT_EQ(count("cash_transactions"), 1);
        db::Connection conn = connect();
        db::Statement s = expect_ok(conn.prepare(
            "SELECT register_id, transaction_type, amount, description, created_at, user_id "
            "FROM cash_transactions"));
        // A fatal check: without a row there are no columns to read.
        ASSERT_TRUE(expect_ok(s.step()));
        EXPECT_EQ(expect_ok(s.text(0)), register_id);
        EXPECT_EQ(expect_ok(s.text(1)), "sale");
        EXPECT_DOUBLE_EQ(expect_ok(s.real(2)), total + tip);
        EXPECT_EQ(expect_ok(s.text(3)), "Atendimento ID: " + v.id.substr(0, 8));
        // The prefix has 16 characters and the shortened id 8. The size is checked separately
        // because substr would quietly return less for a shorter id, on both sides of the
        // comparison above.
        EXPECT_EQ(expect_ok(s.text(3)).size(), 24u);
        // Sale and visit must carry the very same time, not two readings of the clock.
        EXPECT_EQ(expect_ok(s.text(4)), v.visit_date);
        // The sale names the barber of the visit, not u2, who opened the register.
        EXPECT_EQ(expect_ok(s.text(5)), "u1");
        EXPECT_EQ(scalar("SELECT visit_date FROM visits WHERE id = '" + v.id + "'"), v.visit_date);
    }
    EXPECT_EQ(count("visits"), 3);
}

TEST_F(VisitsTest, SaleCountsInTheRegisterBalance) {
    open_register();
    expect_ok(visit(100.0, 10.0));
    // 50 at opening plus 100 for the services and 10 of tip gives 160.
    EXPECT_DOUBLE_EQ(expect_ok(close_cash_register(state_, "u2")), 160.0);
}

TEST_F(VisitsTest, ServicesListIsCompactJsonWithUtf8Unescaped) {
    // Slashes and accented letters stay as they are; quotes, backslashes and tabs are escaped. An
    // empty list gives "[]", while an empty name is kept as an entry.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "[]"},
        {{"Corte Premium", "Barba Terapia"}, R"(["Corte Premium","Barba Terapia"])"},
        {{"Selante/Progressiva", "Degradê à navalha"},
         R"(["Selante/Progressiva","Degradê à navalha"])"},
        {{"a\"b\\c", "tab\there"}, R"(["a\"b\\c","tab\there"])"},
        {{""}, R"([""])"},
    };
    for (const auto& [services, text] : cases) {
        EXPECT_EQ(expect_ok(services_list_text(services)), text);
    }
    // A lone 0xff byte is not valid UTF-8 and must come back as an error, not as an exception.
    EXPECT_FALSE(services_list_text({"\xff"}).ok());
}

TEST_F(VisitsTest, ReplyCarriesTheArgumentsAndNoNames) {
    open_register();
    const auto reply = call_ok(
        "create_visit",
        R"({"clientId":"c1","userId":"u1","services":["Corte","Sobrancelha ✂"],)"
        R"("totalAmount":65,"paymentMethod":"credit","tipAmount":5.5,"commissionAmount":32.5,)"
        R"("servicesDetailed":"[{\"n\":1}]"})");
    std::vector<std::string> keys;
    for (const auto& item : reply.items()) keys.push_back(item.key());
    // Comparing the two lists checks the order of the keys as well as their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "client_id", "client_name", "user_id", "barber_name", "visit_date",
                        "services", "total_amount", "payment_method", "notes", "tip_amount",
                        "commission_amount", "services_detailed"}));
    // The name fields are present but null in this reply; the profile read further down fills them
    // in.
    EXPECT_TRUE(reply["client_name"].is_null());
    EXPECT_TRUE(reply["barber_name"].is_null());
    EXPECT_TRUE(reply["notes"].is_null());
    // The services travel as one string that holds JSON, not as a JSON array, and the column
    // stores the same text.
    EXPECT_EQ(reply["services"], R"(["Corte","Sobrancelha ✂"])");
    EXPECT_EQ(reply["total_amount"], 65.0);
    EXPECT_EQ(reply["tip_amount"], 5.5);
    EXPECT_EQ(reply["commission_amount"], 32.5);
    EXPECT_EQ(reply["services_detailed"], R"([{"n":1}])");
    EXPECT_EQ(scalar("SELECT services FROM visits"), R"(["Corte","Sobrancelha ✂"])");

    const ClientProfile profile = expect_ok(get_client_profile(state_, "c1", "quirovana://localhost/photo/"));
    ASSERT_EQ(profile.visits.size(), 1u);
    EXPECT_EQ(profile.visits[0].id, reply["id"]);
    EXPECT_EQ(profile.visits[0].client_name, "Carla");
    EXPECT_EQ(profile.visits[0].barber_name, "Bruno");
}

TEST_F(VisitsTest, NotesAbsentOrNullAreNullAndEmptyStaysEmpty) {
    open_register();
    const std::string base =
        R"("clientId":"c1","userId":"u1","services":[],"totalAmount":1,"paymentMethod":"cash",)"
        R"("tipAmount":0,"commissionAmount":0,"servicesDetailed":"")";
    // Each fragment brings its own leading comma, so the empty one still leaves a valid object
    // when joined to the base.
    const std::pair<std::string, nlohmann::ordered_json> cases[] = {
        {"", nullptr}, {R"(,"notes":null)", nullptr}, {R"(,"notes":"")", ""}};
    for (const auto& [notes, expected] : cases) {
        const auto reply = call_ok("create_visit", "{" + base + notes + "}");
        EXPECT_EQ(reply["notes"], expected);
        const std::string id = reply["id"];
        // scalar() gives "NULL" for a null column, which keeps a null note apart from an empty
        // one.
        EXPECT_EQ(scalar("SELECT notes FROM visits WHERE id = '" + id + "'"),
                  expected.is_null() ? "NULL" : "");
    }
}

TEST_F(VisitsTest, RefusedVisitRowWritesNothing) {
    open_register();
    // The payment method is refused by the table's own CHECK. Only the start of the message is
    // compared, leaving out the details that SQLite adds.
    EXPECT_THAT(expect_error(visit(10.0, 0.0, "boleto")),
                ::testing::StartsWith("CHECK constraint failed"));
    EXPECT_EQ(expect_error(create_visit(state_, "nobody", "u1", {}, 1.0, "cash", std::nullopt, 0.0,
                                        0.0, "")),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(count("visits"), 0);
    EXPECT_EQ(count("cash_transactions"), 0);
}

TEST_F(VisitsTest, FailingSaleLeavesNoVisit) {
    open_register();
    // ABORT undoes just the failing INSERT. A visit row written before it disappears only if the
    // whole transaction is rolled back, which the counts below verify.
    exec(
        "CREATE TRIGGER no_sales BEFORE INSERT ON cash_transactions "
        "BEGIN SELECT RAISE(ABORT, 'sales are off'); END");
    EXPECT_EQ(expect_error(visit(50.0, 10.0)), "sales are off");
    EXPECT_EQ(count("visits"), 0);
    EXPECT_EQ(count("cash_transactions"), 0);
    exec("DROP TRIGGER no_sales");
    // The same call succeeds once the trigger is gone, so the failure left nothing that blocks a
    // retry.
    expect_ok(visit(50.0, 10.0));
    EXPECT_EQ(count("visits"), 1);
}

// Finishing an appointment: the visit, its sale and the completion go in together or not at all.
class FinishingTest : public VisitsTest {
  protected:
    // The base set-up must come first, since the appointment refers to c1 and u1. The register is
    // opened here so that a refusal in these tests has another cause than a closed register.
    void SetUp() override {
        VisitsTest::SetUp();
        exec("INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
             "VALUES ('a1', 'c1', 'u1', 's1', '2026-05-01 09:00', 30)");
        open_register();
    }
    // create_visit for the appointment `id`, through the command table as the page calls it.
    host::Reply finish(const std::string& id) const {
        // The id is pasted into the JSON without escaping, so pass plain ids only. The reply is
        // returned as it is, letting tests look at failures too.
        return call("create_visit",
                    R"({"clientId":"c1","userId":"u1","services":["Corte Premium"],)"
                    R"("totalAmount":50,"paymentMethod":"pix","tipAmount":5,)"
                    R"("commissionAmount":25,"servicesDetailed":"[]","appointmentId":")" +
                        id + R"("})");
    }
    std::string status() const { return scalar("SELECT status FROM appointments WHERE id = 'a1'"); }
};

TEST_F(FinishingTest, RecordsTheVisitItsSaleAndTheCompletionOnce) {
    const host::Reply first = finish("a1");
    ASSERT_TRUE(first.ok) << first.json;
    EXPECT_EQ(status(), "completed");
    EXPECT_EQ(count("visits"), 1);
    // SQLite does the comparison and yields 1 when the amount is 50 + 5, so the test does not
    // depend on how a real number is written as text.
    EXPECT_EQ(scalar("SELECT amount = 55 FROM cash_transactions WHERE transaction_type = 'sale'"), "1");
    // A retry, as after a reload that lost the reply, records nothing more.
    const host::Reply again = finish("a1");
    EXPECT_FALSE(again.ok);
    // A refusal carries its text as a JSON string, so it is parsed before the comparison.
    EXPECT_EQ(nlohmann::json::parse(again.json), "Este agendamento já foi concluído.");
    EXPECT_EQ(count("visits"), 1);
    // Opening the register adds no row to this table, so the one row is the sale of the first
    // call.
    EXPECT_EQ(count("cash_transactions"), 1);
}

TEST_F(FinishingTest, AFailureAtAnyStepLeavesNothingWritten) {
    struct Case {
        const char* name;
        const char* setup;  // makes one step fail
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {"unknown appointment", "", "zz", "Agendamento não encontrado."},
        {"already completed", "UPDATE appointments SET status = 'completed'", "a1",
         "Este agendamento já foi concluído."},
        {"sale refused",
         "CREATE TRIGGER t BEFORE INSERT ON cash_transactions BEGIN SELECT RAISE(ABORT, 'sem "
         "vendas'); END",
         "a1", "sem vendas"},
        {"completion refused, the last step",
         "CREATE TRIGGER t BEFORE UPDATE OF status ON appointments BEGIN SELECT RAISE(ABORT, "
         "'disco cheio'); END",
         "a1", "disco cheio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This reset runs while the trigger of the previous case still exists. It works because
        // the trigger that refuses status updates belongs to the last case; a case placed after
        // that one would fail here.
        exec("UPDATE appointments SET status = 'pending'");
        exec("DROP TRIGGER IF EXISTS t");
        if (*c.setup != '\0') exec(c.setup);
        // Read after the setup, because one case starts out completed and must stay so, while the
        // others must stay pending.
        const std::string before = status();
        const host::Reply reply = finish(c.id);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(nlohmann::json::parse(reply.json), c.text);
        // Zero holds on every pass without any clean-up, since no case may leave a row behind.
        EXPECT_EQ(count("visits"), 0);
        EXPECT_EQ(count("cash_transactions"), 0);
        EXPECT_EQ(status(), before);
    }
}

TEST_F(FinishingTest, WithoutAnAppointmentNoneIsTouched) {
    // This visit has the same client and barber as the appointment but names no appointment, and
    // that alone must not complete it.
    expect_ok(visit(50.0, 0.0));
    EXPECT_EQ(status(), "pending");
    EXPECT_EQ(count("visits"), 1);
}

}  // namespace
