// Every command the page can call: name, where it runs, its body and its arguments in the
// body's parameter order (which is also the decoding order).
#include "host/command_table.h"

#include "commands/agenda.h"
#include "commands/backup/automatic_backup.h"
#include "commands/backup/backup.h"
#include "commands/cash.h"
#include "commands/clients.h"
#include "commands/photos.h"
#include "commands/reports.h"
#include "commands/services.h"
#include "commands/users.h"
#include "commands/visits.h"
#include "config/network.h"
#include "config/photo_address.h"
#include "host/automatic_backups.h"

namespace host {
namespace {

// The backup run with this build's probe settings.
Deferred<commands::BackupResult> perform_configured_backup(const app::AppState& state,
                                                           const std::string& backup_type,
                                                           const std::string& provider) {
    // The table calls a body with the state and then one value per declared argument. This wrapper
    // therefore has just the two texts the page may choose, and the probe address, timeout and
    // wait are filled in here, out of the page's reach. The result is a Deferred, so the reply
    // goes out when the backup finishes, not when this function returns.
    return commands::perform_backup(state, backup_type, provider,
                                    {config::kConnectivityProbeUrl,
                                     config::kConnectivityProbeTimeout, config::kOnlineSyncWait});
}

// A closed register is the day's takings: an automatic backup keeps them.
Result<double> close_cash_register_and_back_up(const app::AppState& state,
                                               const std::string& closed_by) {
    // The outcome is kept in a variable because it is needed twice: to decide whether a backup
    // starts, and as the reply to the page. A refused close starts no backup.
    Result<double> closed = commands::close_cash_register(state, closed_by);
    // This must come after the close, so that the backup starts from data that already records it.
    // Nothing the backup does changes the reply: the page learns the outcome of the close alone,
    // even if the backup later fails.
    if (closed.ok()) start_automatic_backup(state);
    // The caller turns this into the page's reply: a closed value of 150.5 goes out as the JSON
    // number 150.5 with ok set, while an error goes out as a JSON string with ok false.
    return closed;
}

// The profile, its photos named by their addresses on the page's scheme.
Result<commands::ClientProfile> get_client_profile_with_addresses(const app::AppState& state,
                                                                  const std::string& client_id) {
    // The prefix is fixed here rather than declared as an argument, so the page sends only
    // clientId. The table entry must name this wrapper, not the command itself, whose third
    // parameter has no matching key.
    return commands::get_client_profile(state, client_id, config::kPhotoAddressPrefix);
}

}  // namespace

// dispatch_command looks names up here on every call. The match is exact, case included, and stops
// at the first equal name, so a second entry with the same name would never run. Being a local
// static, the table is built on the first call, and the language guarantees that happens once even
// if threads arrive together.
const CommandTable& command_table() {
    // Each key helper fixes the type its value decodes to, and the values reach the body by
    // position. The compiler catches a wrong count or an unconvertible type, but not two swapped
    // texts: text("name") and text("id") exchanged in update_user would still build and mix up the
    // values. Decoding stops at the first refusal, so if create_user's pin is refused, role and
    // avatarUrl are not read and the body does not run. Names and keys are held as string views,
    // so they must be literals or otherwise outlive the table. An entry without a Memory value
    // gets Memory::kept.
    static const CommandTable table = {
        command("get_users", Runs::ui, commands::get_users),
        command("create_user", Runs::ui, commands::create_user, text("name"), text("pin"),
                text("role"), optional_text("avatarUrl")),
        command("create_user_at_login", Runs::ui, commands::create_user_at_login, text("name"),
                text("pin"), optional_text("adminPin")),
        command("login_by_pin", Runs::ui, commands::login_by_pin, text("userId"), text("pin")),
        command("update_user", Runs::ui, commands::update_user, text("id"), text("name"),
                optional_text("pin"), text("role"), optional_text("avatarUrl"),
                optional_integer("showInAgenda")),
        command("delete_user", Runs::ui, commands::delete_user, text("id")),
        command("update_user_commissions", Runs::ui, commands::update_user_commissions, text("id"),
                text("serviceCommissions")),
        command("get_clients", Runs::ui, commands::get_clients),
        command("create_client", Runs::ui, commands::create_client, text("name"), text("phone"),
                optional_text("birthday"), optional_text("notes")),
        command("get_client_profile", Runs::ui, get_client_profile_with_addresses,
                text("clientId")),
        command("create_visit", Runs::ui, commands::create_visit, text("clientId"), text("userId"),
                text_list("services"), number("totalAmount"), text("paymentMethod"),
                optional_text("notes"), number("tipAmount"), number("commissionAmount"),
                text("servicesDetailed"), optional_text("appointmentId")),
        command("process_and_save_photo", Runs::task, Memory::handed_back,
                commands::process_and_save_photo, text("clientId"), text("visitId"),
                bytes("imageBytes"), optional_text("styleName"), optional_text("toolsUsed"),
                optional_text("productsUsed")),
        command("get_services", Runs::ui, commands::get_services),
        command("create_service", Runs::ui, commands::create_service, text("name"), number("price"),
                number("commissionRate"), integer("duration")),
        command("update_service", Runs::ui, commands::update_service, text("id"), text("name"),
                number("price"), number("commissionRate"), integer("duration")),
        command("delete_service", Runs::ui, commands::delete_service, text("id")),
        command("get_appointments", Runs::ui, commands::get_appointments),
        command("create_appointment", Runs::ui, commands::create_appointment, text("clientId"),
                text("userId"), text("serviceId"), text("startTime"), integer("duration"),
                optional_text("notes")),
        command("delete_appointment", Runs::ui, commands::delete_appointment, text("id")),
        command("complete_appointment", Runs::ui, commands::complete_appointment, text("id")),
        command("get_business_hours", Runs::ui, commands::get_business_hours),
        command("save_business_hours", Runs::ui, commands::save_business_hours, text("opening"),
                text("closing")),
        command("get_cash_status", Runs::ui, commands::get_cash_status),
        command("open_cash_register", Runs::ui, commands::open_cash_register, text("openedBy"),
                number("initialAmount")),
        command("close_cash_register", Runs::ui, close_cash_register_and_back_up,
                text("closedBy")),
        command("create_cash_transaction", Runs::ui, commands::create_cash_transaction,
                text("registerId"), text("transactionType"), number("amount"), text("description"),
                optional_text("userId")),
        command("get_cash_debits", Runs::ui, commands::get_cash_debits,
                optional_text("filterUserId"), optional_text("filterStatus")),
        command("settle_cash_debit", Runs::ui, commands::settle_cash_debit, text("debitId"),
                text("settledBy")),
        command("get_dashboard_metrics", Runs::ui, commands::get_dashboard_metrics),
        command("get_custom_report", Runs::ui, commands::get_custom_report,
                optional_text("filterUserId"), text("startDate"), text("endDate")),
        command("get_commission_summary", Runs::ui, commands::get_commission_summary,
                optional_text("filterUserId")),
        command("perform_backup", Runs::task, Memory::handed_back, perform_configured_backup,
                text("backupType"), text("provider")),
        command("export_backup_to_path", Runs::task, Memory::handed_back,
                commands::export_backup_to_path, text("targetPath")),
        command("import_backup_from_path", Runs::task, Memory::handed_back,
                commands::import_backup_from_path, text("zipPath")),
        command("get_automatic_backup", Runs::task, commands::get_automatic_backup),
        command("set_automatic_backup_folder", Runs::ui, commands::set_automatic_backup_folder,
                text("folder")),
        command("run_automatic_backup", Runs::task, Memory::handed_back, run_automatic_backup_now),
    };
    // Returned by reference because a task keeps a reference to its entry and reads it on a worker
    // thread after the dispatch has returned. A copy would leave that reference dangling, and so
    // would changing the vector once calls are running.
    return table;
}

}  // namespace host
