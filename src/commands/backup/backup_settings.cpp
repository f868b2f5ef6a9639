#include "commands/backup/backup_settings.h"

#include "commands/backup/backup_files.h"
#include "common/os.h"

namespace commands::backup_settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSecondFolderKey = "automatic_backup_folder";

// The JSON object in `path`; an empty object when the file is missing or holds no object.
Json read_object(const fs::path& path) {
    const auto bytes = backup_files::read_whole_file(path);
    if (!bytes.ok()) return Json::object();
    Json value = Json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    return value.is_object() ? value : Json::object();
}

// Writes `value` to `path` beside it, flushed, then renamed over it: a reader, or the next start
// after a crash, finds the old file or the new one, never a part.
Status replace_file(const fs::path& path, const Json& value) {
    QV_TRY_ASSIGN(backup_files::StagingFile file, backup_files::StagingFile::create_beside(path));
    const std::string text = dump_json(value) + "\n";
    QV_TRY(os::write_all(file.fd(), text.data(), text.size()));
    QV_TRY(file.sync_and_close());
    QV_TRY(file.rename_to(path));
    backup_files::sync_folder(backup_files::folder_of(path));
    return ok_status();
}

std::optional<std::string> text_at(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<fs::path> second_folder(const fs::path& data_folder) {
    const auto folder = text_at(read_object(data_folder / kSettingsFile), kSecondFolderKey);
    if (!folder || folder->empty()) return std::nullopt;
    return fs::path(*folder);
}

Status choose_second_folder(const fs::path& data_folder, const fs::path& folder) {
    const fs::path path = data_folder / kSettingsFile;
    // Whatever else the file holds stays as it is.
    Json settings = read_object(path);
    settings[kSecondFolderKey] = folder.string();
    return replace_file(path, settings);
}

std::optional<LastRun> last_run(const fs::path& data_folder) {
    const Json record = read_object(data_folder / kLastRunFile);
    const auto time = text_at(record, "time");
    const auto success = record.find("success");
    if (!time || success == record.end() || !success->is_boolean()) return std::nullopt;
    LastRun run;
    run.time = *time;
    run.success = success->get<bool>();
    run.filepath = text_at(record, "filepath");
    const auto size = record.find("size");
    if (size != record.end() && size->is_number_integer()) run.size = size->get<int64_t>();
    run.copy_path = text_at(record, "copy_path");
    run.failure = text_at(record, "failure");
    return run;
}

Status record_last_run(const fs::path& data_folder, const LastRun& run) {
    Json record;
    to_json(record, run);
    return replace_file(data_folder / kLastRunFile, record);
}

}  // namespace commands::backup_settings
