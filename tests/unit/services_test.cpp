// The service catalogue: the five checks and their order, listing order, updates and deletes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/services.h"
#include "test_support.h"

using namespace commands;  // the commands under test

using namespace testing_support;

namespace {

constexpr const char* kEmptyName = "O nome do serviço não pode estar vazio.";
constexpr const char* kNegativePrice = "O preço não pode ser negativo.";
constexpr const char* kBadRate = "A comissão deve ser entre 0% e 100%.";
constexpr const char* kShort = "A duração mínima do serviço é de 15 minutos.";
constexpr const char* kNotMultiple = "A duração deve ser múltipla de 15 minutos.";

// One set of field values and the message it must be refused with. Only the first failing check is
// reported, so a row with several bad fields fixes the order of the checks.
struct CheckCase {
    const char* name;
    double price;
    double rate;
    int32_t duration;
    const char* error;  // null: accepted
};

const CheckCase kCheckCases[] = {
    {"Corte", 40, 50, 30, nullptr},
    {"Corte", 0, 0, 15, nullptr},        // every lower bound included
    {"Corte", 1e9, 100, 6000, nullptr},  // no upper bound but the rate's
    {"", 40, 50, 30, kEmptyName},
    {" \t\r\n", 40, 50, 30, kEmptyName},
    {"\u00A0\u2003\u3000", 40, 50, 30, kEmptyName},  // Unicode blanks count as blank
    {"", -1, 50, 30, kEmptyName},                    // the name is checked first
    {"Corte", -0.01, 50, 30, kNegativePrice},
    {"Corte", -5, 150, 10, kNegativePrice},  // price before rate and duration
    {"Corte", 40, -1, 30, kBadRate},
    {"Corte", 40, 100.5, 30, kBadRate},
    {"Corte", 40, 101, 7, kBadRate},  // rate before duration
    {"Corte", 40, 50, 0, kShort},
    {"Corte", 40, 50, 14, kShort},
    {"Corte", 40, 50, -15, kShort},  // a multiple of 15, still too short
    {"Corte", 40, 50, 20, kNotMultiple},
    {"Corte", 40, 50, 50, kNotMultiple},
};

// Works on the catalogue that the base fixture provides: five services, among them s1, s2 and s3.
class Services : public DataFolderTest {};

TEST_F(Services, CreateAndUpdateRunTheChecksInOrderAndWriteNothingWhenRefused) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(std::string("name '") + c.name + "' price " + std::to_string(c.price) +
                     " rate " + std::to_string(c.rate) + " duration " + std::to_string(c.duration));
        // Taken again on every round, because the accepted cases add a row and rewrite s1.
        const int64_t before = count("services");
        const std::string s1_before = scalar(
            "SELECT name || price || duration FROM services "
            "WHERE id = 's1'");
        // Both commands run before anything is checked, so the comparisons below cover them
        // together: a refusal must leave the row count and s1 as they were.
        auto created = create_service(state_, c.name, c.price, c.rate, c.duration);
        auto updated = update_service(state_, "s1", c.name, c.price, c.rate, c.duration);
        if (c.error) {
            EXPECT_EQ(expect_error(created), c.error);
            EXPECT_EQ(expect_error(updated), c.error);
            EXPECT_EQ(count("services"), before);
            EXPECT_EQ(scalar("SELECT name || price || duration FROM services WHERE id = 's1'"),
                      s1_before);
        } else {
            // The streamed error is evaluated only when the expectation fails, so it is not read
            // from a successful result.
            EXPECT_TRUE(created.ok()) << created.error();
            EXPECT_TRUE(updated.ok()) << updated.error();
            // Exactly one more: create adds a row and update must not. The name "Corte" is
            // accepted several times, so names need not be unique.
            EXPECT_EQ(count("services"), before + 1);
        }
    }
}

// The blank check looks at the name without changing it: surrounding spaces and the tab come back
// in the reply and are stored as sent.
TEST_F(Services, NamesAreStoredAndRepliedAsSent) {
    const Service created = expect_ok(create_service(state_, "  Corte Navalhado \t", 45.5, 40, 45));
    EXPECT_EQ(created.name, "  Corte Navalhado \t");
    EXPECT_EQ(created.id.size(), 36u);
    EXPECT_EQ(scalar("SELECT name FROM services WHERE id = '" + created.id + "'"),
              "  Corte Navalhado \t");
    // SQLite writes a REAL as text with a decimal part, so the rate of 40 reads as 40.0, while the
    // integer duration stays 45.
    EXPECT_EQ(scalar("SELECT price || '/' || commission_rate || '/' || duration FROM services "
                     "WHERE id = '" +
                     created.id + "'"),
              "45.5/40.0/45");
}

// Upper-case ASCII letters sort before lower-case ones, so "Zeta" precedes "abacaxi". "Árvore"
// comes last because its first letter begins with the UTF-8 byte 0xC3, above all of ASCII. An
// alphabetical collation would give another order.
TEST_F(Services, ListIsOrderedByteByByteAndKeepsDuplicates) {
    for (const char* name : {"barba", "Zeta", "Árvore", "abacaxi", "barba"}) {
        expect_ok(create_service(state_, name, 10, 50, 15));
    }
    const auto services = expect_ok(get_services(state_));
    std::vector<std::string> names;
    for (const Service& s : services) names.push_back(s.name);
    EXPECT_THAT(names, ::testing::ElementsAre("Barba Terapia", "Combo (Corte + Barba)",
                                              "Corte Premium", "Selante/Progressiva", "Sobrancelha",
                                              "Zeta", "abacaxi", "barba", "barba", "Árvore"));
    // The iterator is dereferenced at once, so this relies on s1 being in the list.
    const Service& seed = *std::find_if(services.begin(), services.end(),
                                        [](const Service& s) { return s.id == "s1"; });
    EXPECT_EQ(seed.price, 50.0);
    EXPECT_EQ(seed.commission_rate, 50.0);
    EXPECT_EQ(seed.duration, 30);
}

// Neither command treats a missing row as an error. The update replies with the values it was
// given, so its success does not prove that a row was changed.
TEST_F(Services, UpdateAndDeleteOfAnUnknownIdChangeNothing) {
    // Joins id, name and price of every row into one text, so an added, removed or altered row
    // shows up in a single comparison.
    const auto before = scalar("SELECT group_concat(id || name || price, ',') FROM services");
    const Service reply = expect_ok(update_service(state_, "nope", "Nome", 1, 2, 15));
    EXPECT_EQ(reply.id, "nope");
    EXPECT_EQ(reply.name, "Nome");
    expect_ok(update_service(state_, "", "Nome", 1, 2, 15));  // an empty id passes the checks
    expect_ok(delete_service(state_, "nope"));
    EXPECT_EQ(scalar("SELECT group_concat(id || name || price, ',') FROM services"), before);
}

TEST_F(Services, UpdateChangesTheFourFields) {
    expect_ok(update_service(state_, "s2", "Barba Completa", 42.5, 60, 45));
    EXPECT_EQ(scalar("SELECT name || '/' || price || '/' || commission_rate || '/' || duration "
                     "FROM services WHERE id = 's2'"),
              "Barba Completa/42.5/60.0/45");
}

// Appointments refer to the service by id and go with it, whatever their status: the pending a1
// and the completed a2 both disappear, while a3 belongs to s2 and stays. A visit keeps its
// services as JSON text, so its history survives the deletion, even the id "s1" inside it.
TEST_F(Services, DeleteTakesTheServicesAppointmentsButNotVisits) {
    exec(
        "INSERT INTO users (id, name, pin_hash, role) VALUES ('u1', 'Ana', 'x', 'barber');"
        "INSERT INTO clients (id, name, phone) VALUES ('c1', 'Caio', '1');"
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration, "
        " status) VALUES ('a1', 'c1', 'u1', 's1', '2024-05-01 09:00', 30, 'pending'),"
        " ('a2', 'c1', 'u1', 's1', '2024-05-02 09:00', 30, 'completed'),"
        " ('a3', 'c1', 'u1', 's2', '2024-05-03 09:00', 30, 'pending');"
        "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
        " payment_method, services_detailed) VALUES ('v1', 'c1', 'u1', '2024-05-01T09:30:00-03:00',"
        " '[\"Corte Premium\"]', 50, 'pix', '[{\"id\":\"s1\"}]');");
    expect_ok(delete_service(state_, "s1"));
    EXPECT_EQ(scalar("SELECT group_concat(id) FROM appointments"), "a3");
    EXPECT_EQ(scalar("SELECT services || services_detailed FROM visits"),
              "[\"Corte Premium\"][{\"id\":\"s1\"}]");
    // Five services at the start, less the one deleted.
    EXPECT_EQ(count("services"), 4);
}

TEST_F(Services, ThroughTheCommandTable) {
    // Arguments arrive in camelCase, as in commissionRate, while the reply uses commission_rate.
    // Both spellings are part of what callers depend on.
    const auto created = call_command(state_, "create_service",
                                      R"({"name":"Pezinho","price":35,"commissionRate":40,)"
                                      R"("duration":30})");
    ASSERT_TRUE(created.ok) << created.json;
    const auto reply = nlohmann::ordered_json::parse(created.json);
    std::vector<std::string> keys;
    for (const auto& item : reply.items()) keys.push_back(item.key());
    EXPECT_THAT(keys, ::testing::ElementsAre("id", "name", "price", "commission_rate", "duration"));
    EXPECT_EQ(reply["price"], 35);
    EXPECT_EQ(reply["duration"], 30);

    const auto refused = call_command(state_, "create_service",
                                      R"({"name":"X","price":-1,"commissionRate":40,)"
                                      R"("duration":30})");
    EXPECT_FALSE(refused.ok);
    // A refusal is itself a JSON value, so the message arrives as a quoted string.
    EXPECT_EQ(refused.json, "\"O preço não pode ser negativo.\"");

    // The duration is a 32-bit integer. A fractional number is refused as an invalid argument and
    // is not rounded to 30 or 31.
    const auto fractional = call_command(state_, "create_service",
                                         R"({"name":"X","price":1,"commissionRate":40,)"
                                         R"("duration":30.5})");
    EXPECT_FALSE(fractional.ok);
    EXPECT_THAT(fractional.json, ::testing::HasSubstr("invalid args `duration`"));

    const auto listed = call_command(state_, "get_services", "{}");
    ASSERT_TRUE(listed.ok);
    // The five initial services and "Pezinho". The two refused calls added nothing.
    EXPECT_EQ(nlohmann::json::parse(listed.json).size(), 6u);

    const auto updated = call_command(state_, "update_service",
                                      R"({"id":"s3","name":"Sobrancelha","price":18.5,)"
                                      R"("commissionRate":50,"duration":15})");
    // Whole prices and rates keep a decimal part in the reply, 50.0, while the duration is written
    // as an integer.
    EXPECT_EQ(
        updated.json,
        R"({"id":"s3","name":"Sobrancelha","price":18.5,"commission_rate":50.0,"duration":15})");
    // A command without a result answers with the JSON value null, not with an empty text.
    EXPECT_EQ(call_command(state_, "delete_service", R"({"id":"s3"})").json, "null");
}

}  // namespace
