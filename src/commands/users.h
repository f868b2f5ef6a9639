// Staff profiles and PIN login.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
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
void to_json(Json& j, const User& user);

Result<std::vector<User>> get_users(const app::AppState& state);
Result<User> create_user(const app::AppState& state, const std::string& name,
                         const std::string& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url);
Result<User> update_user(const app::AppState& state, const std::string& id, const std::string& name,
                         const std::optional<std::string>& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url,
                         const std::optional<int32_t>& show_in_agenda);
Result<Nothing> delete_user(const app::AppState& state, const std::string& id);
Result<User> login_by_pin(const app::AppState& state, const std::string& user_id,
                          const std::string& pin);
Result<Nothing> update_user_commissions(const app::AppState& state, const std::string& id,
                                        const std::string& service_commissions);

}  // namespace commands
