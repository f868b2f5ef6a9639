// The shop's clients and the client profile: the client with its visits and style photos.
#pragma once

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "commands/visits.h"
#include "common/json.h"
#include "common/record.h"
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
QV_RECORD(Client, id, name, phone, birthday, notes, created_at)

struct VisitPhoto {
    std::string id;
    std::string visit_id;
    std::string client_id;
    // In a profile: the photo's address, or the file's full path when it cannot be read.
    std::string file_path;
    std::optional<std::string> style_name;
    std::optional<std::string> tools_used;
    std::optional<std::string> products_used;
    std::optional<std::string> created_at;
};
QV_RECORD(VisitPhoto, id, visit_id, client_id, file_path, style_name, tools_used, products_used,
          created_at)

struct ClientProfile {
    Client client;
    std::vector<Visit> visits;
    std::vector<VisitPhoto> photos;
};
QV_RECORD(ClientProfile, client, visits, photos)

Result<std::vector<Client>> get_clients(const app::AppState& state);
Result<Client> create_client(const app::AppState& state, const std::string& name,
                             const std::string& phone, const std::optional<std::string>& birthday,
                             const std::optional<std::string>& notes);
// The profile with each readable stored photo's `file_path` as its address, `photo_address_prefix`
// followed by the stored name (percent-encoded), which the page loads on its own; a photo that
// cannot be read gives the file's full path.
Result<ClientProfile> get_client_profile(const app::AppState& state, const std::string& client_id,
                                         std::string_view photo_address_prefix);

// How a stored photo is sent: as stored, or as a smaller copy for a gallery tile.
enum class PhotoSize { full, tile };

// Side, in pixels, of the shorter side of a gallery tile's copy of a photo: a tile is a quarter
// of the gallery's width, 250 to 400 pixels on a shop's screens.
inline constexpr int kTileSide = 400;

// The bytes of the photo stored under `stored_name`: a bare file name that a photo row holds, of a
// regular file in the media folder. Anything else is "Foto não encontrada.". A tile is the stored
// bytes themselves when no smaller copy can be made of them; one made is kept in the state's
// tile folder and read from there while the photo is unchanged.
Result<std::vector<uint8_t>> read_stored_photo(const app::AppState& state,
                                               const std::string& stored_name, PhotoSize size);

}  // namespace commands
