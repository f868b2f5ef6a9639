// Every command the page can call: name, where it runs, its body and its arguments in the
// body's parameter order (which is also the decoding order).
#include "host/command_table.h"

#include "commands/photos.h"
#include "commands/users.h"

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
        command("process_and_save_photo", Runs::ui, process_and_save_photo, text("clientId"),
                text("visitId"), bytes("imageBytes"), optional_text("styleName"),
                optional_text("toolsUsed"), optional_text("productsUsed")),
    };
    return table;
}

}  // namespace host
