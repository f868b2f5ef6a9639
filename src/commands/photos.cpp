#include "commands/photos.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands/clients.h"
#include "common/buffered_file_writer.h"
#include "db/db.h"
#include "imaging/photo_codec.h"

namespace commands {

namespace {

constexpr const char* kBadId =
    "Identificador de cliente ou de atendimento inválido para o nome do arquivo da foto.";

// The ids become part of a file name inside the media folder; anything that could name another
// folder (or cut the name short) is refused.
bool usable_in_file_name(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

Status ensure_media_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::exists(folder, ec)) return ok_status();
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{ec.message()};
    return ok_status();
}

// Encodes the square onto the file; the file holds every byte once this succeeds.
Status write_webp(const std::filesystem::path& path, const imaging::Square& square) {
    auto created = os::BufferedFileWriter::create(path);
    if (!created) return Error{"Erro ao criar arquivo de destino: " + created.error()};
    os::BufferedFileWriter& file = *created;
    std::optional<Error> write_failure;
    const imaging::ByteSink sink = [&](const uint8_t* data, size_t size) {
        Status written = file.write(data, size);
        if (!written) write_failure = std::move(written).take_error();
        return written.ok();
    };
    Status encoded = imaging::encode_lossless_webp(square, sink);
    if (write_failure) encoded = Error{write_failure->text};
    if (!encoded) return Error{"Erro ao comprimir imagem para WebP: " + encoded.error()};
    Status finished = file.finish();
    if (!finished) return Error{"Erro ao comprimir imagem para WebP: " + finished.error()};
    return ok_status();
}

}  // namespace

Result<std::string> process_and_save_photo(const app::AppState& state, const std::string& client_id,
                                           const std::string& visit_id,
                                           const std::vector<uint8_t>& image_bytes,
                                           const std::optional<std::string>& style_name,
                                           const std::optional<std::string>& tools_used,
                                           const std::optional<std::string>& products_used) {
    QV_TRY(ensure_media_folder(state.media_dir));
    if (!usable_in_file_name(client_id) || !usable_in_file_name(visit_id)) return Error{kBadId};
    const std::string photo_id = db::new_id();
    const std::string file_name = client_id + "_" + visit_id + "_" + photo_id + ".webp";
    const std::filesystem::path full_path = std::filesystem::path(state.media_dir) / file_name;

    std::printf("Processando bytes de imagem recebidos -> %s\n", full_path.c_str());
    std::fflush(stdout);

    auto square = imaging::decode_fill_crop(image_bytes, kPhotoSide);
    if (!square) return Error{"Erro ao decodificar a imagem: " + square.error()};

    QV_TRY(write_webp(full_path, *square));

    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    const std::string created_at = db::now_rfc3339();
    const auto inserted = conn.run(
        "INSERT INTO visit_photos (id, visit_id, client_id, file_path, style_name, tools_used, "
        "products_used, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        photo_id, visit_id, client_id, file_name, style_name, tools_used, products_used,
        created_at);
    if (!inserted) return Error{"Erro ao salvar registro de foto no banco: " + inserted.error()};
    // The gallery shows the new photo at once: its tile is made now rather than at that first
    // look. A tile that cannot be made is made when it is first asked for.
    (void)read_stored_photo(state, file_name, PhotoSize::tile);
    return photo_id;
}

}  // namespace commands
