/*
 * Names, finds, thins and copies the archives of backup runs. A run's time travels in the file
 * name: one function formats it and another parses it back, so the two have to change together.
 * Listing pairs that parsed time with a check of the mark inside the file; thinning passes the
 * listed times to the thinning rule and deletes what it turns down. Copying goes through a staging
 * file that is synced before it takes the final name.
 */
#include "commands/backup/backup_archives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "archive/zip_writer.h"
#include "commands/backup/backup_files.h"
#include "commands/backup/backup_thinning.h"
#include "common/os.h"

namespace commands::backup_archives {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNamePrefix = "backup_quirovana_";
constexpr std::string_view kNameSuffix = ".zip";
// Only the length of this form is used, 15; time_in_name cuts the fields at fixed offsets that
// rely on it.
constexpr std::string_view kStampForm = "YYYYMMDD_HHMMSS";
constexpr size_t kCopyBuffer = 1 << 20;

// The number written in `digits`, which must be all decimal digits.
std::optional<int> number_in(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that does not fit, so "1a" yields 1 with `end` short of
    // the end and is refused.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A regular file's size when it is an automatic archive (never through a link, never waiting on
// anything that is not a regular file).
std::optional<uint64_t> automatic_archive_size(const fs::path& path) {
    // The type, the size and the mark are all read through this one descriptor, so they describe
    // the same file even if the path is replaced meanwhile.
    const os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (!archive::has_archive_comment(fd.get(), kAutomaticMark)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

// Why `folder` cannot take a copy, or nothing when it is a folder.
std::optional<std::string> folder_problem(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return "A pasta de backup escolhida não foi encontrada: " + folder.string() +
                   ". Verifique se o pendrive ou o disco está conectado.";
        }
        return "Não foi possível abrir a pasta de backup " + folder.string() + ": " +
               os::error_text(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "O caminho escolhido para o backup não é uma pasta: " + folder.string();
    }
    return std::nullopt;
}

// Copies the whole of `from` into `to`; the error is the system's message.
Status copy_bytes(int from, int to) {
    std::vector<uint8_t> buffer(kCopyBuffer);
    for (;;) {
        QV_TRY_ASSIGN(const size_t got, os::read_full(from, buffer.data(), buffer.size()));
        QV_TRY(os::write_all(to, buffer.data(), got));
        // A short read counts as the end: 2.5 MiB goes as 1, 1 and 0.5, while exactly 2 MiB takes
        // a third read of nothing.
        if (got < buffer.size()) return ok_status();
    }
}

}  // namespace

std::string archive_name(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return std::string(kNamePrefix) + stamp + std::string(kNameSuffix);
}

std::optional<TimePoint> time_in_name(std::string_view name) {
    if (name.size() != kNamePrefix.size() + kStampForm.size() + kNameSuffix.size() ||
        !name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) {
        return std::nullopt;
    }
    const std::string_view stamp = name.substr(kNamePrefix.size(), kStampForm.size());
    if (stamp[8] != '_') return std::nullopt;
    const auto year = number_in(stamp.substr(0, 4)), month = number_in(stamp.substr(4, 2)),
               day = number_in(stamp.substr(6, 2)), hour = number_in(stamp.substr(9, 2)),
               minute = number_in(stamp.substr(11, 2)), second = number_in(stamp.substr(13, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    std::tm local{};
    // struct tm counts years from 1900 and months from 0: the stamp 20240305_142530 gives tm_year
    // 124, tm_mon 2 and tm_mday 5.
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    // The name does not say whether daylight saving was in force; -1 leaves that to mktime.
    local.tm_isdst = -1;
    // mktime rewrites its argument, so the fields as read are kept for comparison. Hour 24 on 5
    // March comes back as day 6 and is refused.
    std::tm asked = local;
    const std::time_t seconds = std::mktime(&local);
    // mktime carries impossible dates over (31 February becomes March): such a name is no stamp.
    if (seconds == -1 || local.tm_year != asked.tm_year || local.tm_mon != asked.tm_mon ||
        local.tm_mday != asked.tm_mday) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

Result<std::vector<Archive>> automatic_archives(const fs::path& folder) {
    std::vector<Archive> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const auto time = time_in_name(it->path().filename().string());
        if (!time) continue;
        const auto size = automatic_archive_size(it->path());
        if (size) found.push_back({it->path(), *time, *size});
    }
    // A listing that breaks off midway is an error, not a shorter list, so thin deletes nothing on
    // a partial view.
    if (ec) return Error{ec.message()};
    std::sort(found.begin(), found.end(),
              [](const Archive& a, const Archive& b) { return a.time > b.time; });
    return found;
}

void thin(const fs::path& folder, TimePoint now) {
    const auto archives = automatic_archives(folder);
    if (!archives.ok()) return;
    std::vector<TimePoint> times;
    for (const Archive& archive : *archives) times.push_back(archive.time);
    // `times` has the order of `archives`, so keep[i] decides over the archive at the same index.
    const std::vector<bool> keep = backup_thinning::archives_to_keep(now, times);
    bool deleted = false;
    for (size_t i = 0; i < keep.size(); ++i) {
        // Unlike ||, the |= operator evaluates its right side each time, so an earlier deletion
        // does not stop the later ones.
        if (!keep[i]) deleted |= ::unlink((*archives)[i].path.c_str()) == 0;
    }
    if (deleted) backup_files::sync_folder(folder);
}

Status copy_into(const fs::path& archive, const fs::path& folder, const fs::path& record_folder) {
    if (const auto problem = folder_problem(folder)) return Error{*problem};
    const std::string cannot_write =
        "Não foi possível gravar a cópia na pasta de backup " + folder.string() + ": ";
    const os::UniqueFd source(::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source) return Error{"Não foi possível ler o backup " + archive.string() + ": " +
                              os::error_text(errno)};
    const fs::path target = folder / archive.filename();
    auto created = backup_files::StagingFile::create_beside(target, record_folder);
    if (!created.ok()) return Error{cannot_write + created.error()};
    backup_files::StagingFile copy = std::move(created).value();
    // Each step runs only if the one before it succeeded, and the first error is the one reported.
    // The sync comes before the rename so that the final name does not appear ahead of the data on
    // disk. On failure the destructor of `copy` removes the staging file and its record.
    Status written = copy_bytes(source.get(), copy.fd());
    if (written.ok()) written = copy.sync_and_close();
    if (written.ok()) written = copy.rename_to(target);
    if (!written.ok()) return Error{cannot_write + written.error()};
    backup_files::sync_folder(folder);
    return ok_status();
}

}  // namespace commands::backup_archives
