#include "commands/clients.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/base64.h"
#include "db/db.h"

void to_json(Json& j, const Client& client) {
    j = Json{{"id", client.id},
             {"name", client.name},
             {"phone", client.phone},
             {"birthday", nullable(client.birthday)},
             {"notes", nullable(client.notes)},
             {"created_at", nullable(client.created_at)}};
}

void to_json(Json& j, const VisitPhoto& photo) {
    j = Json{{"id", photo.id},
             {"visit_id", photo.visit_id},
             {"client_id", photo.client_id},
             {"file_path", photo.file_path},
             {"style_name", nullable(photo.style_name)},
             {"tools_used", nullable(photo.tools_used)},
             {"products_used", nullable(photo.products_used)},
             {"created_at", nullable(photo.created_at)}};
}

void to_json(Json& j, const ClientProfile& profile) {
    j = Json{{"client", profile.client}, {"visits", profile.visits}, {"photos", profile.photos}};
}

namespace {

constexpr const char* kClientNotFound = "Cliente não encontrado.";
constexpr std::string_view kPhotoPrefix = "data:image/webp;base64,";
// Bytes encoded at a time: a multiple of 3, so only the last chunk carries padding.
constexpr size_t kChunkBytes = 3 * 8 * 1024;

Result<Client> read_client(db::Statement& s) {
    Client client;
    QV_TRY_ASSIGN(client.id, s.text(0));
    QV_TRY_ASSIGN(client.name, s.text(1));
    QV_TRY_ASSIGN(client.phone, s.text(2));
    QV_TRY_ASSIGN(client.birthday, s.optional_text(3));
    QV_TRY_ASSIGN(client.notes, s.optional_text(4));
    QV_TRY_ASSIGN(client.created_at, s.optional_text(5));
    return client;
}

// Only a plain name can point inside the media folder: no folder part, no parent reference,
// no drive, nothing that would cut the name short.
bool is_bare_file_name(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find("..") != std::string_view::npos) return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Fills `buffer` from `fd` until it is full or the file ends; nothing on a read error.
std::optional<size_t> read_fully(int fd, unsigned char* buffer, size_t capacity) {
    size_t filled = 0;
    while (filled < capacity) {
        const ssize_t got = ::read(fd, buffer + filled, capacity - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    return filled;
}

// "data:image/webp;base64," and the Base64 of a regular file, encoded while it is read so the
// bytes are never held twice; never follows a link out of the folder, and never waits on a pipe
// that only looks like a photo. Nothing when the file cannot be opened or read.
std::optional<std::string> webp_data_url_of_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> url;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string out(kPhotoPrefix);
        out.reserve(kPhotoPrefix.size() + 4 * ((static_cast<size_t>(info.st_size) + 2) / 3));
        unsigned char chunk[kChunkBytes];
        for (;;) {
            const std::optional<size_t> got = read_fully(fd, chunk, sizeof chunk);
            if (!got) break;
            base64::append(out, std::span<const uint8_t>(chunk, *got));
            if (*got < sizeof chunk) {
                url = std::move(out);
                break;
            }
        }
    }
    ::close(fd);
    return url;
}

}  // namespace

std::string photo_reply_text(const std::filesystem::path& media_dir,
                             const std::string& stored_name) {
    const std::filesystem::path full_path = media_dir / stored_name;
    if (is_bare_file_name(stored_name)) {
        if (auto url = webp_data_url_of_file(full_path)) return std::move(*url);
    }
    return full_path.string();
}

Result<std::vector<Client>> get_clients(const AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    return db::query_all<Client>(
        conn, "SELECT id, name, phone, birthday, notes, created_at FROM clients ORDER BY name ASC",
        read_client);
}

Result<Client> create_client(const AppState& state, const std::string& name,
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

Result<ClientProfile> get_client_profile(const AppState& state, const std::string& client_id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    ClientProfile profile;
    {
        auto client = db::query_one<Client>(
            conn, "SELECT id, name, phone, birthday, notes, created_at FROM clients WHERE id = ?",
            read_client, client_id);
        if (!client.ok()) {
            if (client.error() == db::kNoRows) return Error{kClientNotFound};
            return std::move(client).take_error();
        }
        profile.client = std::move(client).value();
    }
    QV_TRY_ASSIGN(profile.visits, visits_of_client(conn, client_id));
    QV_TRY_ASSIGN(
        profile.photos,
        db::query_all<VisitPhoto>(
            conn,
            "SELECT id, visit_id, client_id, file_path, style_name, tools_used, products_used, "
            "created_at FROM visit_photos WHERE client_id = ? ORDER BY created_at DESC",
            [&state](db::Statement& s) -> Result<VisitPhoto> {
                VisitPhoto photo;
                QV_TRY_ASSIGN(const std::string stored_name, s.text(3));
                photo.file_path = photo_reply_text(state.media_dir, stored_name);
                QV_TRY_ASSIGN(photo.id, s.text(0));
                QV_TRY_ASSIGN(photo.visit_id, s.text(1));
                QV_TRY_ASSIGN(photo.client_id, s.text(2));
                QV_TRY_ASSIGN(photo.style_name, s.optional_text(4));
                QV_TRY_ASSIGN(photo.tools_used, s.optional_text(5));
                QV_TRY_ASSIGN(photo.products_used, s.optional_text(6));
                QV_TRY_ASSIGN(photo.created_at, s.optional_text(7));
                return photo;
            },
            client_id));
    return profile;
}
