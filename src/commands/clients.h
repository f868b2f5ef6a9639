// The shop's clients and the client profile: the client with its visits and style photos.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "commands/visits.h"
#include "common/json.h"
#include "common/result.h"

namespace commands {

struct Client {
    std::string id;
    std::string name;
    std::string phone;
    std::optional<std::string> birthday;
    std::optional<std::string> notes;
    std::optional<std::string> created_at;
};
void to_json(Json& j, const Client& client);

struct VisitPhoto {
    std::string id;
    std::string visit_id;
    std::string client_id;
    // In a profile: the photo as a data URL, or the file's full path when it cannot be read.
    std::string file_path;
    std::optional<std::string> style_name;
    std::optional<std::string> tools_used;
    std::optional<std::string> products_used;
    std::optional<std::string> created_at;
};
void to_json(Json& j, const VisitPhoto& photo);

struct ClientProfile {
    Client client;
    std::vector<Visit> visits;
    std::vector<VisitPhoto> photos;
};
void to_json(Json& j, const ClientProfile& profile);

Result<std::vector<Client>> get_clients(const app::AppState& state);
Result<Client> create_client(const app::AppState& state, const std::string& name,
                             const std::string& phone, const std::optional<std::string>& birthday,
                             const std::optional<std::string>& notes);
Result<ClientProfile> get_client_profile(const app::AppState& state, const std::string& client_id);
// The same profile as its JSON reply, byte for byte what serialising `get_client_profile` gives,
// written in one pass into one buffer with each photo's Base64 encoded straight into it: the
// photos are most of the reply, and building them as a JSON tree first costs more than reading.
Result<JsonText> get_client_profile_reply(const app::AppState& state, const std::string& client_id);

}  // namespace commands
