// The page's side of the command interface is checked against the real host: this test calls
// every command of the table with JSON arguments on a temporary data folder, the way the page
// does, and writes each command's arguments (keys and kinds, from the table) and its replies to
// a file that the page's contract test reads. A reply key renamed, moved or given another kind
// on either side then fails the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>

#include "common/json.h"
#include "host/dispatch.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// A 2 x 2 red PNG: the smallest photo the photo command takes.
const std::vector<int> kTinyPng = {
    137, 80,  78, 71,  13,  10, 26, 10, 0,  0,  0,   13,  73,  72,  68, 82, 0,  0,  0,
    2,   0,   0,  0,   2,   8,  2,  0,  0,  0,  253, 212, 154, 115, 0,  0,  0,  16, 73,
    68,  65,  84, 120, 156, 99, 56, 33, 39, 7,  68,  12,  16,  10,  0,  31, 38, 4,  17,
    162, 143, 34, 175, 0,   0,  0,  0,  73, 69, 78,  68,  174, 66,  96, 130};

// Runs the commands in one long scenario and turns their answers into the contract file. call()
// sends a command through the host's dispatcher, waits for its answer, and stores each successful
// reply in samples_ under the command's name. contract() then joins those samples with the
// parameter lists of the command table, and write_file() puts the result on disk. Later steps
// reuse ids from earlier replies, so the order of the calls matters.
class CommandReplies : public DataFolderTest {
  protected:
    // The base class goes first, because the copy handed to the registry is made from state_,
    // which belongs to the base fixture.
    void SetUp() override {
        DataFolderTest::SetUp();
        manage_copy(registry_, state_);
    }
    // Commands can leave tasks running after they have answered; waiting here lets those end
    // before registry_ is destroyed with the fixture.
    void TearDown() override { host::wait_for_tasks(); }

    // Calls a command through the table and keeps its reply as a sample; a refusal fails the
    // test (every sample is a success reply) and yields null.
    Json call(const std::string& name, const Json& args = Json::object()) {
        // The answer may come from another thread, so the callback fulfils a promise and this
        // thread waits on its future.
        std::promise<host::Reply> promise;
        auto answered = promise.get_future();
        // The arguments go through text and are parsed again, which gives the host the
        // nlohmann::json that its Call takes.
        const bool found = host::dispatch_command(
            host::Call{name, nlohmann::json::parse(args.dump())},
            [&promise](host::Reply reply) { promise.set_value(std::move(reply)); }, registry_);
        EXPECT_TRUE(found) << name;
        // An unknown name returns at once, instead of waiting the full 30 seconds for an answer.
        if (!found) return nullptr;
        if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << name << ": no answer";
            return nullptr;
        }
        const host::Reply reply = answered.get();
        EXPECT_TRUE(reply.ok) << name << ": " << reply.json;
        // A refusal leaves before parsing, so its text never becomes a sample. The null returned
        // here looks the same as a successful reply whose value is null, such as get_cash_status
        // with no register open; callers that need an object check for null first.
        if (!reply.ok) return nullptr;
        Json value = Json::parse(reply.json);
        // Repeated calls append, so a command can show several shapes of reply, in the order they
        // were made.
        samples_[name].push_back(value);
        return value;
    }

    // Every command of the table with its parameters and samples, in the table's order.
    Json contract() const {
        Json commands = Json::object();
        for (const host::CommandEntry& entry : host::command_table()) {
            Json params = Json::array();
            // Each parameter becomes a two-element list, the key first and the kind second.
            for (const host::ParamInfo& param : entry.params)
                params.push_back(Json::array({param.key, param.kind}));
            // find() is used because this method is const and operator[] of the map would insert.
            // A command without samples still gets an entry, with an empty list of replies.
            const auto found = samples_.find(std::string(entry.name));
            commands[std::string(entry.name)] = {
                {"params", params},
                {"replies", found == samples_.end() ? Json::array() : Json(found->second)}};
        }
        return Json{{"commands", commands}};
    }

    // One registry lives for the whole test, so every call is dispatched against the same managed
    // state.
    app::StateRegistry registry_;
    // Successful replies by command name; a name missing here means that no call to it succeeded.
    std::map<std::string, std::vector<Json>> samples_;
};

// Writes the whole file beside, then renames it over the old one, so that a reader never sees
// half a file.
void write_file(const std::filesystem::path& path, const std::string& text) {
    // The staging file lies in the same folder as the target, so the rename stays within one file
    // system.
    const std::filesystem::path staging = path.string() + ".part";
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(staging, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed assertion returns from this function only, before the rename, so the old file
        // stays as it was.
        ASSERT_TRUE(out.good()) << staging;
    }
    std::filesystem::rename(staging, path);
}

TEST_F(CommandReplies, EveryCommandAnswersAndTheRepliesAreWrittenForThePage) {
    // Profiles: an administrator, a professional with every optional value, one to remove.
    const Json admin =
        call("create_user",
             {{"name", "Ana"}, {"pin", "1234"}, {"role", "admin"}, {"avatarUrl", "avatar_lumo"}});
    const Json barber =
        call("create_user",
             {{"name", "Brisel"}, {"pin", "5678"}, {"role", "barber"}, {"avatarUrl", nullptr}});
    // This profile leaves avatarUrl out, while the one before passes it as null: both ways of
    // giving no value are tried.
    const Json leaving =
        call("create_user", {{"name", "Vusco"}, {"pin", "9012"}, {"role", "barber"}});
    // Reading "id" from a null reply would throw, so the test stops here if any of the three was
    // refused.
    ASSERT_FALSE(admin.is_null() || barber.is_null() || leaving.is_null());
    const std::string admin_id = admin["id"], barber_id = barber["id"];
    call("login_by_pin", {{"userId", admin_id}, {"pin", "1234"}});
    call("delete_user", {{"id", leaving["id"]}});

    const Json service =
        call("create_service",
             {{"name", "Corte"}, {"price", 50}, {"commissionRate", 50}, {"duration", 30}});
    // A second service exists only to be deleted; the first must stay for the appointments and
    // visits below.
    const Json spare =
        call("create_service",
             {{"name", "Barba"}, {"price", 35}, {"commissionRate", 40}, {"duration", 30}});
    ASSERT_FALSE(service.is_null() || spare.is_null());
    const std::string service_id = service["id"];
    call("update_service", {{"id", service_id},
                            {"name", "Corte Premium"},
                            {"price", 55.5},
                            {"commissionRate", 50},
                            {"duration", 45}});
    call("delete_service", {{"id", spare["id"]}});
    // serviceCommissions is a JSON text inside the JSON arguments: an object with the service id
    // as its key and 40 as its value, dumped to a string.
    call("update_user_commissions",
         {{"id", barber_id}, {"serviceCommissions", Json{{service_id, 40}}.dump()}});
    call("update_user", {{"id", barber_id},
                         {"name", "Brisel"},
                         {"pin", nullptr},
                         {"role", "barber"},
                         {"avatarUrl", "avatar_brisel"},
                         {"showInAgenda", 1}});
    call("get_users");
    call("get_services");

    const Json client = call("create_client", {{"name", "Carlos"},
                                               {"phone", "(11) 91234-5678"},
                                               {"birthday", "1990-05-01"},
                                               {"notes", "Prefere máquina 2."}});
    ASSERT_FALSE(client.is_null());
    const std::string client_id = client["id"];
    call("get_clients");

    call("save_business_hours", {{"opening", "08:00"}, {"closing", "19:00"}});
    call("get_business_hours");

    call("get_cash_status");  // none open: null
    // This reply is the id itself, not an object, and is passed on unchanged as registerId below.
    const Json register_id =
        call("open_cash_register", {{"openedBy", admin_id}, {"initialAmount", 100}});
    call("get_cash_status");

    // Only the start varies. The three bookings last 45 minutes each and do not overlap: 10:00 and
    // 14:00 on one day, 10:00 on the next.
    const auto book = [&](const std::string& start) {
        return call("create_appointment", {{"clientId", client_id},
                                           {"userId", barber_id},
                                           {"serviceId", service_id},
                                           {"startTime", start},
                                           {"duration", 45},
                                           {"notes", "Chega 5 min antes."}});
    };
    const Json finished = book("2030-03-04 10:00");
    const Json cancelled = book("2030-03-04 14:00");
    // Listed before the deletion, while both appointments are there.
    call("get_appointments");
    call("delete_appointment", {{"id", cancelled["id"]}});

    // The commission is worked out by the caller: 40 percent of 55.5 is 22.2, the barber's own
    // rate set above rather than the service's 50. As with serviceCommissions, servicesDetailed is
    // a list dumped to a string, while services is a real list.
    const Json visit =
        call("create_visit",
             {{"clientId", client_id},
              {"userId", barber_id},
              {"services", {"Corte Premium"}},
              {"totalAmount", 55.5},
              {"paymentMethod", "pix"},
              {"notes", "Degradê."},
              {"tipAmount", 5},
              {"commissionAmount", 22.2},
              {"servicesDetailed",
               Json::array({Json{{"id", service_id}, {"name", "Corte Premium"}, {"price", 55.5}}})
                   .dump()}});
    ASSERT_FALSE(visit.is_null());
    call("complete_appointment", {{"id", finished["id"]}});
    // Finishing an appointment records its visit and completes it in one call.
    const Json booked = book("2030-03-05 10:00");
    call("create_visit", {{"clientId", client_id},
                          {"userId", barber_id},
                          {"services", Json::array()},
                          {"totalAmount", 40},
                          {"paymentMethod", "cash"},
                          {"notes", nullptr},
                          {"tipAmount", 0},
                          {"commissionAmount", 20},
                          {"servicesDetailed", "[]"},
                          {"appointmentId", booked["id"]}});
    call("process_and_save_photo", {{"clientId", client_id},
                                    {"visitId", visit["id"]},
                                    {"imageBytes", kTinyPng},
                                    {"styleName", "Degradê"},
                                    {"toolsUsed", "Máquina"},
                                    {"productsUsed", "Pomada"}});
    // Read after the visits and the photo are stored, so that the sample can show them.
    call("get_client_profile", {{"clientId", client_id}});

    call("create_cash_transaction", {{"registerId", register_id},
                                     {"transactionType", "withdrawal"},
                                     {"amount", 10},
                                     {"description", "Vale"},
                                     {"userId", barber_id}});
    const Json debits = call("get_cash_debits");
    // A refused call gives null, whose size is 0, so this also guards debits[0] below.
    ASSERT_EQ(debits.size(), 1u);
    call("settle_cash_debit", {{"debitId", debits[0]["id"]}, {"settledBy", admin_id}});
    call("get_cash_debits", {{"filterUserId", barber_id}, {"filterStatus", "settled"}});

    call("get_dashboard_metrics");
    // The range is wide enough to hold the visits whatever date the test runs on.
    const Json all_time = {{"startDate", "2000-01-01T00:00:00"},
                           {"endDate", "2100-01-01T00:00:00"}};
    call("get_custom_report", all_time);
    Json filtered = all_time;
    filtered["filterUserId"] = barber_id;
    call("get_custom_report", filtered);
    call("get_commission_summary");
    call("get_commission_summary", {{"filterUserId", barber_id}});
    call("close_cash_register", {{"closedBy", admin_id}});
    host::wait_for_tasks();  // the closing's automatic backup

    const std::string archive = (dir_.path() / "copia.zip").string();
    // The export must come first, since the import reads the same archive.
    call("export_backup_to_path", {{"targetPath", archive}});
    call("import_backup_from_path", {{"zipPath", archive}});
    call("perform_backup", {{"backupType", "manual"}, {"provider", "local"}});

    const std::filesystem::path pen_drive = dir_.path() / "pendrive";
    std::filesystem::create_directories(pen_drive);
    call("get_automatic_backup");  // no folder chosen: null and no count
    call("set_automatic_backup_folder", {{"folder", pen_drive.string()}});
    call("run_automatic_backup");
    call("get_automatic_backup");

    // call() stores successes only, so a command that was refused is listed here just like one
    // that was never called. A command added to the table therefore needs a call in this test.
    std::set<std::string> uncalled;
    for (const host::CommandEntry& entry : host::command_table())
        if (!samples_.count(std::string(entry.name))) uncalled.insert(std::string(entry.name));
    EXPECT_TRUE(uncalled.empty()) << "commands without a reply: " << Json(uncalled).dump();

    // Failed EXPECT checks do not stop the test, so the file is written even after them; a failed
    // ASSERT above ends the test before this point.
    write_file(QUIROVANA_COMMAND_REPLIES_FILE, dump_json(contract()));
}

}  // namespace
