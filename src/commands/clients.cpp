#include "commands/clients.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "common/base64.h"
#include "common/os.h"
#include "db/db.h"

namespace commands {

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

}  // namespace

Result<std::vector<Client>> get_clients(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    return db::query_all<Client>(
        conn, "SELECT id, name, phone, birthday, notes, created_at FROM clients ORDER BY name ASC",
        read_client);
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
            [](db::Statement& s) -> Result<VisitPhoto> {
                VisitPhoto photo;
                QV_TRY_ASSIGN(photo.file_path, s.text(3));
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

// Appends the Base64 of a regular file straight into `out`, encoded while it is read so the bytes
// are never held twice; never follows a link out of the folder, and never waits on a pipe that
// only looks like a photo. False, with `out` possibly grown, when it cannot be opened or read.
bool append_file_base64(std::string& out, const std::filesystem::path& path) {
    const os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    unsigned char chunk[kChunkBytes];
    for (;;) {
        const Result<size_t> got = os::read_full(fd.get(), chunk, sizeof chunk);
        if (!got.ok()) return false;
        base64::append(out, std::span<const uint8_t>(chunk, *got));
        if (*got < sizeof chunk) return true;
    }
}

// Room the reply of one photo's file may need: its Base64, or its path escaped.
size_t photo_size_hint(const std::filesystem::path& media_dir, const std::string& stored_name) {
    const std::filesystem::path full_path = media_dir / stored_name;
    struct stat info {};
    if (is_bare_file_name(stored_name) && ::stat(full_path.c_str(), &info) == 0) {
        return kPhotoPrefix.size() + 4 * ((static_cast<size_t>(info.st_size) + 2) / 3);
    }
    return 2 * full_path.native().size() + 2;
}

// What a profile sends for a stored photo name: "data:image/webp;base64," and the file's bytes
// when `stored_name` is a bare file name of a readable regular file in `media_dir`, otherwise
// the joined path as text.
std::string photo_reply_text(const std::filesystem::path& media_dir,
                             const std::string& stored_name) {
    const std::filesystem::path full_path = media_dir / stored_name;
    if (is_bare_file_name(stored_name)) {
        std::string url(kPhotoPrefix);
        if (append_file_base64(url, full_path)) return url;
    }
    return full_path.string();
}

}  // namespace

Result<ClientProfile> get_client_profile(const app::AppState& state, const std::string& client_id) {
    QV_TRY_ASSIGN(ClientProfile profile, read_profile_rows(state, client_id));
    for (VisitPhoto& photo : profile.photos) {
        photo.file_path = photo_reply_text(state.media_dir, photo.file_path);
    }
    return profile;
}

Result<JsonText> get_client_profile_reply(const app::AppState& state,
                                          const std::string& client_id) {
    QV_TRY_ASSIGN(ClientProfile profile, read_profile_rows(state, client_id));
    std::vector<std::string> stored_names;
    stored_names.reserve(profile.photos.size());
    for (VisitPhoto& photo : profile.photos)
        stored_names.push_back(std::exchange(photo.file_path, ""));

    // Each photo record written with an empty `file_path`, to be cut where the value goes. A
    // key cannot occur inside a written string value: its quotes would be escaped there.
    constexpr std::string_view kSlot = "\"file_path\":\"";
    const std::string head = "{\"client\":" + dump_json(Json(profile.client)) +
                             ",\"visits\":" + dump_json(Json(profile.visits)) + ",\"photos\":[";
    std::vector<std::string> records;
    records.reserve(profile.photos.size());
    size_t total = head.size() + 2;
    for (size_t i = 0; i < profile.photos.size(); ++i) {
        records.push_back(dump_json(Json(profile.photos[i])));
        total += records.back().size() + 1 + photo_size_hint(state.media_dir, stored_names[i]);
    }

    std::string out;
    out.reserve(total);
    out += head;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& record = records[i];
        const size_t cut = record.find(kSlot) + kSlot.size();
        out.append(record, 0, cut);
        const size_t value_at = out.size();
        const std::string& stored_name = stored_names[i];
        const std::filesystem::path full_path = state.media_dir / stored_name;
        out += kPhotoPrefix;
        if (!is_bare_file_name(stored_name) || !append_file_base64(out, full_path)) {
            out.resize(value_at);
            const std::string quoted = dump_json(Json(full_path.string()));
            out.append(quoted, 1, quoted.size() - 2);
        }
        out.append(record, cut, std::string::npos);
    }
    out += "]}";
    return JsonText{std::move(out)};
}

}  // namespace commands
