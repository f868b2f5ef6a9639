// Staff profiles and PIN login.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

struct User {
    std::string id;
    std::string name;
    std::string role;
    std::optional<std::string> avatar_url;
    std::optional<std::string> service_commissions;
    int32_t show_in_agenda = 1;
};
QV_RECORD(User, id, name, role, avatar_url, service_commissions, show_in_agenda)

Result<std::vector<User>> get_users(const app::AppState& state);
Result<User> create_user(const app::AppState& state, const std::string& name,
                         const std::string& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url);
// A profile made at the login screen, where nobody is logged in: the owner while no administrator
// exists; after that a professional, and only with an administrator's PIN.
Result<User> create_user_at_login(const app::AppState& state, const std::string& name,
                                  const std::string& pin,
                                  const std::optional<std::string>& admin_pin);
Result<User> update_user(const app::AppState& state, const std::string& id, const std::string& name,
                         const std::optional<std::string>& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url,
                         const std::optional<int32_t>& show_in_agenda);
Result<Nothing> delete_user(const app::AppState& state, const std::string& id);
Result<User> login_by_pin(const app::AppState& state, const std::string& user_id,
                          const std::string& pin);
Result<Nothing> update_user_commissions(const app::AppState& state, const std::string& id,
                                        const std::string& service_commissions);

// The refusal of a profile that must wait before trying a PIN again, e.g. "Muitas tentativas.
// Tente novamente em 30 segundos."
std::string pin_wait_text(std::chrono::seconds wait);

}  // namespace commands
