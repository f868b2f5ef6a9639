// Every command the page can call: name, where it runs, its body and its arguments in the
// body's parameter order (which is also the decoding order).
#include "host/command_table.h"

#include "commands/backup.h"
#include "commands/cash.h"
#include "commands/clients.h"
#include "commands/users.h"
#include "commands/visits.h"

namespace host {

const CommandTable& command_table() {
    static const CommandTable table = {
        command("get_users", Runs::ui, get_users),
        command("create_user", Runs::ui, create_user, text("name"), text("pin"), text("role"),
                optional_text("avatarUrl")),
        command("login_by_pin", Runs::ui, login_by_pin, text("userId"), text("pin")),
        command("update_user", Runs::ui, update_user, text("id"), text("name"),
                optional_text("pin"), text("role"), optional_text("avatarUrl"),
                optional_integer("showInAgenda")),
        command("delete_user", Runs::ui, delete_user, text("id")),
        command("update_user_commissions", Runs::ui, update_user_commissions, text("id"),
                text("serviceCommissions")),
        command("get_clients", Runs::ui, get_clients),
        command("create_client", Runs::ui, create_client, text("name"), text("phone"),
                optional_text("birthday"), optional_text("notes")),
        command("get_client_profile", Runs::ui, get_client_profile, text("clientId")),
        command("create_visit", Runs::ui, create_visit, text("clientId"), text("userId"),
                text_list("services"), number("totalAmount"), text("paymentMethod"),
                optional_text("notes"), number("tipAmount"), number("commissionAmount"),
                text("servicesDetailed")),
        command("get_cash_status", Runs::ui, get_cash_status),
        command("open_cash_register", Runs::ui, open_cash_register, text("openedBy"),
                number("initialAmount")),
        command("close_cash_register", Runs::ui, close_cash_register, text("closedBy")),
        command("create_cash_transaction", Runs::ui, create_cash_transaction, text("registerId"),
                text("transactionType"), number("amount"), text("description"),
                optional_text("userId")),
        command("get_cash_debits", Runs::ui, get_cash_debits, optional_text("filterUserId"),
                optional_text("filterStatus")),
        command("settle_cash_debit", Runs::ui, settle_cash_debit, text("debitId"),
                text("settledBy")),
        command("perform_backup", Runs::task, perform_backup, text("backupType"),
                text("provider")),
        command("export_backup_to_path", Runs::task, export_backup_to_path, text("targetPath")),
        command("import_backup_from_path", Runs::task, import_backup_from_path, text("zipPath")),
    };
    return table;
}

}  // namespace host
