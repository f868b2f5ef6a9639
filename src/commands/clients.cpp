#include "commands/clients.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "commands/photo_tiles.h"
#include "common/os.h"
#include "common/text.h"
#include "db/db.h"
#include "db/row.h"
#include "imaging/photo_codec.h"

namespace commands {

namespace {

constexpr const char* kClientNotFound = "Cliente não encontrado.";
constexpr const char* kPhotoNotFound = "Foto não encontrada.";
// A stored photo is read in pieces of this size.
constexpr size_t kReadChunk = 1 << 20;

// Only a plain name can point inside the media folder: no folder part, no parent reference,
// no drive, nothing that would cut the name short.
bool is_bare_file_name(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace

Result<std::vector<Client>> get_clients(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    static const std::string sql = db::select_sql<Client>("FROM clients ORDER BY name ASC");
    return db::query_all<Client>(conn, sql, db::read_row<Client>);
}

Result<Client> create_client(const app::AppState& state, const std::string& name,
                             const std::string& phone, const std::optional<std::string>& birthday,
                             const std::optional<std::string>& notes) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    Client client{db::new_id(), name, phone, birthday, notes, db::now_rfc3339()};
    QV_TRY(
        conn.run("INSERT INTO clients (id, name, phone, birthday, notes, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 client.id, name, phone, birthday, notes, client.created_at, client.created_at));
    return client;
}

namespace {

// The client, its visits and its photo rows, each photo's `file_path` still the stored name.
Result<ClientProfile> read_profile_rows(const app::AppState& state, const std::string& client_id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    ClientProfile profile;
    {
        static const std::string sql = db::select_sql<Client>("FROM clients WHERE id = ?");
        auto client = db::query_one<Client>(conn, sql, db::read_row<Client>, client_id);
        if (!client.ok()) {
            if (client.error() == db::kNoRows) return Error{kClientNotFound};
            return std::move(client).take_error();
        }
        profile.client = std::move(client).value();
    }
    QV_TRY_ASSIGN(profile.visits, visits_of_client(conn, client_id));
    static const std::string photos_sql = db::select_sql<VisitPhoto>(
        "FROM visit_photos WHERE client_id = ? ORDER BY created_at DESC");
    QV_TRY_ASSIGN(profile.photos, db::query_all<VisitPhoto>(conn, photos_sql,
                                                            db::read_row<VisitPhoto>, client_id));
    return profile;
}

// A stored photo's file, open for reading, and its size and time when opened.
struct PhotoFile {
    os::UniqueFd fd;
    size_t size = 0;
    PhotoStamp stamp;
};

// Opens a stored photo for reading: only a bare name, a regular file in the media folder, never
// through a link out of the folder and never a pipe that only looks like a photo.
Result<PhotoFile> open_photo_file(const std::filesystem::path& media_dir,
                                  const std::string& stored_name) {
    if (!is_bare_file_name(stored_name)) return Error{kPhotoNotFound};
    const std::filesystem::path path = media_dir / stored_name;
    os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return Error{kPhotoNotFound};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Error{kPhotoNotFound};
    return PhotoFile{std::move(fd), static_cast<size_t>(info.st_size), stamp_of(info)};
}

// What a profile sends for a stored photo name: the photo's address when `stored_name` is a bare
// file name of a readable regular file in `media_dir`, otherwise the joined path as text.
std::string photo_reply_text(const std::filesystem::path& media_dir,
                             const std::string& stored_name, std::string_view address_prefix) {
    if (open_photo_file(media_dir, stored_name).ok()) {
        return std::string(address_prefix) + text::percent_encode(stored_name);
    }
    return (media_dir / stored_name).string();
}

}  // namespace

Result<ClientProfile> get_client_profile(const app::AppState& state, const std::string& client_id,
                                         std::string_view photo_address_prefix) {
    QV_TRY_ASSIGN(ClientProfile profile, read_profile_rows(state, client_id));
    for (VisitPhoto& photo : profile.photos) {
        photo.file_path = photo_reply_text(state.media_dir, photo.file_path, photo_address_prefix);
    }
    return profile;
}

Result<std::vector<uint8_t>> read_stored_photo(const app::AppState& state,
                                               const std::string& stored_name, PhotoSize size) {
    if (!is_bare_file_name(stored_name)) return Error{kPhotoNotFound};
    {
        QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
        QV_TRY_ASSIGN(const bool stored,
                      db::query_one<bool>(
                          conn, "SELECT EXISTS (SELECT 1 FROM visit_photos WHERE file_path = ?)",
                          [](db::Statement& s) -> Result<bool> {
                              QV_TRY_ASSIGN(const int64_t found, s.int64(0));
                              return found != 0;
                          },
                          stored_name));
        if (!stored) return Error{kPhotoNotFound};
    }
    QV_TRY_ASSIGN(const PhotoFile file, open_photo_file(state.media_dir, stored_name));
    if (size == PhotoSize::tile) {
        if (auto kept = read_kept_tile(state.tile_dir, stored_name, file.stamp)) return *kept;
    }
    // Read in one go at the size it had when opened, and on in pieces if it has grown since.
    std::vector<uint8_t> bytes(file.size + 1);
    for (size_t at = 0;;) {
        const Result<size_t> got = os::read_full(file.fd.get(), bytes.data() + at, bytes.size() - at);
        if (!got.ok()) return Error{kPhotoNotFound};
        at += *got;
        if (at < bytes.size()) {
            bytes.resize(at);
            break;
        }
        bytes.resize(bytes.size() + kReadChunk);
    }
    if (size == PhotoSize::tile) {
        auto tile = imaging::webp_tile(bytes, kTileSide);
        if (tile.ok() && tile->has_value()) {
            keep_tile(state.tile_dir, stored_name, file.stamp, **tile);
            return std::move(**tile);
        }
    }
    return bytes;
}

}  // namespace commands
