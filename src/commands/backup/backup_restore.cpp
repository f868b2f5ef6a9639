// The restore of a backup archive. Every taken entry is checked against its declared size and
// staged beside its destination; the staged database must be an intact database of this
// program, and is brought up to the newest version, so that the restored shop works at once
// without a restart. Only then does anything live change: the staged files are flushed in one
// pass, a record of the restore is written, the database is written into the live one through
// SQLite, and then the media files are renamed into place. The files they replace are kept aside
// until the end, so that a failure on the way puts everything back as it was, and a kill leaves
// the record from which the next start finishes the restore.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "archive/zip_reader.h"
#include "commands/backup/backup.h"
#include "commands/backup/backup_files.h"
#include "commands/backup/restore_journal.h"
#include "commands/backup/restore_room.h"
#include "common/os.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "db/schema_match.h"

namespace commands {

namespace fs = std::filesystem;
using backup_files::kMediaPrefix;
using backup_files::StagingFile;
using os::error_text;

namespace {

constexpr const char* kZipMissing = "Arquivo de backup selecionado não existe.";
constexpr const char* kNotRegularSource = "O arquivo de backup selecionado não é um arquivo comum.";
constexpr const char* kOpenZipFailed = "Falha ao abrir arquivo ZIP: ";
constexpr const char* kInvalidZip = "Arquivo ZIP inválido: ";
constexpr const char* kSizeMismatch =
    "Arquivo ZIP inválido: o conteúdo de uma entrada não tem o tamanho declarado.";
constexpr const char* kMediaDirFailed = "Falha ao criar diretório de mídias: ";
constexpr const char* kRestored = "Backup restaurado com sucesso.";
constexpr const char* kDamagedDatabase =
    "O banco de dados do backup está danificado ou não é um banco de dados SQLite.";
constexpr const char* kForeignDatabase = "O banco de dados do backup não pertence a este programa.";
constexpr const char* kNothingToRestore =
    "O arquivo selecionado não é um backup deste programa: não contém o banco de dados nem fotos.";
constexpr const char* kNewerEdition =
    "O backup foi feito por uma versão mais nova do programa. Atualize o programa para "
    "restaurá-lo.";
constexpr size_t kCopyBuffer = 8192;

enum class EntryKind { ignored, media, database };

struct Taken {
    EntryKind kind = EntryKind::ignored;
    std::string file_name;  // for media: the last component
};

// Classifies a stored name. Unsafe names (NUL, a root, a drive, climbing above the top) are
// ignored; media entries keep only their last component, and a name whose last component is
// not a file name (a folder entry, "." or "..") is ignored too.
Taken classify(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return {};
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return {};
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return {};
    }
    int depth = 0;
    std::string_view last;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (depth == 0) return {};
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        last = part;
        start = end + 1;
    }
    if (name.starts_with(kMediaPrefix)) {
        if (last.empty() || last == "." || last == "..") return {};
        // A name of this program's staging files would be swept away at the next start.
        if (backup_files::is_staging_name(last)) return {};
        return {EntryKind::media, std::string(last)};
    }
    if (name == "quirovana.db" || name == "vendrask.db") return {EntryKind::database, {}};
    return {};
}

// Opens the chosen file for reading without waiting on a FIFO or a device, which are refused.
Result<os::UniqueFd> open_source(const std::string& zip_path) {
    os::UniqueFd fd(::open(zip_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return Error{kOpenZipFailed + error_text(errno)};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Error{kOpenZipFailed + error_text(errno)};
    if (!S_ISREG(info.st_mode)) return Error{kNotRegularSource};
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// An entry of the archive with what the restore does with it and its declared sizes.
struct PlannedEntry {
    Taken taken;
    restore_room::DeclaredSize declared;
};

// Every entry in central-directory order, classified by its stored name.
std::vector<PlannedEntry> plan_entries(const archive::ZipReader& reader) {
    std::vector<PlannedEntry> plan;
    plan.reserve(reader.entries().size());
    for (const archive::ZipEntry& entry : reader.entries()) {
        PlannedEntry planned;
        if (entry.name) planned.taken = classify(*entry.name);
        planned.declared = {entry.size, entry.compressed_size};
        plan.push_back(std::move(planned));
    }
    return plan;
}

uint64_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

// Refuses, before anything is written, an archive that declares far more than it holds or that
// could fill the data folder's disk.
Status check_room(const app::AppState& state, const std::vector<PlannedEntry>& plan,
                  uint64_t archive_bytes) {
    std::vector<restore_room::DeclaredSize> taken;
    std::optional<uint64_t> restored_database;
    for (const PlannedEntry& entry : plan) {
        if (entry.taken.kind == EntryKind::ignored) continue;
        if (entry.taken.kind == EntryKind::database) {
            restored_database = std::max(restored_database.value_or(0), entry.declared.size);
        }
        taken.push_back(entry.declared);
    }
    if (taken.empty()) return ok_status();
    // The data folder holds both; the media folder's parent serves before the database exists.
    struct statvfs disk {};
    if (::statvfs(backup_files::folder_of(state.db_path).c_str(), &disk) != 0 &&
        ::statvfs(backup_files::folder_of(state.media_dir).c_str(), &disk) != 0) {
        return Error{error_text(errno)};
    }
    const uint64_t overhead =
        restored_database
            ? restore_room::database_overhead(file_size_or_zero(state.db_path), *restored_database)
            : 0;
    return restore_room::check_declared_sizes(taken, archive_bytes, overhead,
                                              static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize);
}

// Streams an entry's data into `out` through an 8 KiB buffer, to its end (where the reader checks
// the CRC-32); the data must have exactly the declared size.
Status copy_entry(archive::ZipEntryReader& entry, int out, uint64_t declared_size) {
    std::array<char, kCopyBuffer> buffer;
    uint64_t copied = 0;
    for (;;) {
        QV_TRY_ASSIGN(const size_t n, entry.read(buffer.data(), buffer.size()));
        if (n == 0) break;
        copied += n;
        if (copied > declared_size) return Error{kSizeMismatch};
        QV_TRY(os::write_all(out, buffer.data(), n));
    }
    if (copied != declared_size) return Error{kSizeMismatch};
    return ok_status();
}

// Whether `path` is a regular file already holding exactly the entry's bytes, the entry read to its
// end as copy_entry reads it. Restoring a folder's own backup then rewrites none of its
// photos: replacing a file frees the old one's blocks, which costs a device round trip per file on
// a disk that trims them.
// `read_from_entry` tells whether the entry was read from (and must be opened again to be copied).
bool holds_entry_bytes(const fs::path& path, archive::ZipEntryReader& entry, uint64_t declared_size,
                       bool& read_from_entry) {
    read_from_entry = false;
    const os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    struct stat info {};
    bool same = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) == declared_size;
    read_from_entry = same;
    std::array<char, kCopyBuffer> from_entry;
    std::array<char, kCopyBuffer> from_file;
    uint64_t compared = 0;
    while (same) {
        const Result<size_t> n = entry.read(from_entry.data(), from_entry.size());
        if (!n.ok() || *n == 0) {
            same = n.ok() && compared == declared_size;
            break;
        }
        compared += *n;
        const Result<size_t> got = os::read_full(fd.get(), from_file.data(), *n);
        same = compared <= declared_size && got.ok() && *got == *n &&
               std::memcmp(from_entry.data(), from_file.data(), *n) == 0;
    }
    return same;
}

// The refusal of a database whose schema is not this program's own at the version it records.
Status refuse_unless_own(db::Connection& db) {
    const auto match = db::match_schema(db);
    if (!match.ok()) return Error{kDamagedDatabase};
    switch (*match) {
        case db::SchemaMatch::own:
            return ok_status();
        case db::SchemaMatch::newer_edition:
            return Error{kNewerEdition};
        case db::SchemaMatch::foreign:
            break;
    }
    return Error{kForeignDatabase};
}

// Takes only an intact database of this program (integrity check "ok" and the schema that this
// program's migrations 1..k create, k recorded, at least 1 and at most the newest; one of a newer
// edition has its own refusal), and applies the migrations it lacks to the staged copy, so that
// what goes live is a database of the newest version.
Status prepare_restorable_database(const fs::path& path) {
    {
        auto db = db::Connection::open_read_only(path.string());
        if (!db.ok()) return Error{kDamagedDatabase};
        const auto integrity = db::query_all<std::string>(
            *db, "PRAGMA integrity_check", [](db::Statement& s) { return s.text(0); });
        if (!integrity.ok() || *integrity != std::vector<std::string>{"ok"}) {
            return Error{kDamagedDatabase};
        }
        QV_TRY(refuse_unless_own(*db));
    }
    QV_TRY_ASSIGN(db::Connection staged, db::open_connection(path.string()));
    QV_TRY(db::migrate(staged, db::newest_version(), {}));
    return refuse_unless_own(staged);
}

// A staged file that takes its destination's place, and the second name under which the file it
// replaces is kept until the restore is through, so that it can be put back.
struct Replacement {
    StagingFile staged;  // no path: the destination already holds the entry's bytes
    fs::path destination;
    StagingFile previous;  // no path: nothing was kept

    Status keep_previous() {
        if (staged.path().empty()) return ok_status();
        struct stat info {};
        if (::lstat(destination.c_str(), &info) != 0) {
            return errno == ENOENT ? ok_status() : Status(Error{error_text(errno)});
        }
        // A folder is never replaced: renaming a file over it fails.
        if (S_ISDIR(info.st_mode)) return ok_status();
        QV_TRY_ASSIGN(previous, StagingFile::link_beside(destination));
        return ok_status();
    }
};

std::string name_of(const StagingFile& file) {
    return file.path().filename().string();
}

std::optional<std::string> optional_name_of(const StagingFile& file) {
    if (file.path().empty()) return std::nullopt;
    return name_of(file);
}

// The live database's content, kept on disk where the .bak copy goes until the restore is
// through: a consistent copy through SQLite, or a second name of the file itself when SQLite
// cannot read it. No file when there is no live database.
Result<StagingFile> keep_live_database(const fs::path& db_path) {
    if (!backup_files::something_exists(db_path)) return StagingFile{};
    QV_TRY_ASSIGN(std::optional<db::DatabaseCopy> copy, db::DatabaseCopy::take(db_path));
    if (!copy) return StagingFile::link_beside(db_path);
    QV_TRY_ASSIGN(const std::span<const uint8_t> image, copy->image());
    QV_TRY_ASSIGN(StagingFile file, StagingFile::create_beside(
                                        fs::path(db_path).replace_extension("db.bak")));
    QV_TRY(os::write_all(file.fd(), image.data(), image.size()));
    QV_TRY(file.sync_and_close());
    return file;
}

// Everything staged goes live under a durable record of the restore: what each staged file
// replaces is kept aside first, then the record is written, then the database goes in, then the
// photos, then the old database becomes the .bak copy. A failure puts back what was replaced; a
// kill anywhere leaves the record, from which the next start finishes the restore.
Status install(const app::AppState& state, std::vector<Replacement>& media,
               std::optional<Replacement>& database) {
    namespace journal_ = restore_journal;
    journal_::Journal journal;
    for (Replacement& photo : media) {
        if (photo.staged.path().empty()) continue;
        QV_TRY(photo.keep_previous());
        journal.media.push_back({name_of(photo.staged), optional_name_of(photo.previous),
                                 photo.destination.filename().string()});
    }
    StagingFile previous_database;
    if (database) {
        QV_TRY_ASSIGN(previous_database, keep_live_database(state.db_path));
        journal.database = journal_::DatabaseStep{name_of(database->staged),
                                                  optional_name_of(previous_database)};
    }
    // The second names of replaced photos are on disk before the record that names them.
    if (!journal.media.empty()) backup_files::sync_folder(state.media_dir);
    journal_::reached_step(0);
    QV_TRY(journal_::write_record(state.db_path, journal));
    journal_::reached_step(1);
    const Status forward = journal_::roll_forward(journal, state.db_path, state.media_dir);
    if (!forward.ok()) {
        journal.rolling_back = true;
        (void)journal_::write_record(state.db_path, journal);
        journal_::roll_back(journal, state.db_path, state.media_dir);
    }
    journal_::remove_record(state.db_path);
    journal_::reached_step(static_cast<int>(journal.media.size()) + 4);
    return forward;
}

}  // namespace

Result<std::string> import_backup_from_path(const app::AppState& state,
                                            const std::string& zip_path) {
    if (!backup_files::something_exists(zip_path)) return Error{kZipMissing};
    QV_TRY_ASSIGN(os::UniqueFd fd, open_source(zip_path));
    QV_TRY_ASSIGN(archive::ZipReader reader, archive::ZipReader::open(std::move(fd), kInvalidZip));
    const std::vector<PlannedEntry> plan = plan_entries(reader);
    const bool takes_something = std::any_of(plan.begin(), plan.end(), [](const PlannedEntry& e) {
        return e.taken.kind != EntryKind::ignored;
    });
    if (!takes_something) return Error{kNothingToRestore};
    QV_TRY(check_room(state, plan, reader.size_bytes()));
    if (!backup_files::something_exists(state.media_dir)) {
        std::error_code ec;
        fs::create_directories(state.media_dir, ec);
        if (ec) return Error{kMediaDirFailed + ec.message()};
    }

    // First every taken entry goes to a checked staging file beside its destination; a later
    // entry of the same destination replaces an earlier one.
    std::vector<Replacement> media;
    std::unordered_map<std::string, size_t> media_slot;  // file name -> index in `media`
    std::optional<Replacement> database;
    for (size_t i = 0; i < plan.size(); ++i) {
        QV_TRY_ASSIGN(archive::ZipEntryReader entry, reader.open_entry(i));
        const Taken& taken = plan[i].taken;
        if (taken.kind == EntryKind::ignored) continue;
        const fs::path destination =
            taken.kind == EntryKind::media ? state.media_dir / taken.file_name : state.db_path;
        if (taken.kind == EntryKind::media) {
            bool read_from_entry = false;
            if (holds_entry_bytes(destination, entry, plan[i].declared.size, read_from_entry)) {
                // Already in place; an earlier entry of this name staged for it is dropped.
                const auto earlier = media_slot.find(taken.file_name);
                if (earlier != media_slot.end()) media[earlier->second].staged = StagingFile{};
                continue;
            }
            if (read_from_entry) {
                QV_TRY_ASSIGN(entry, reader.open_entry(i));
            }
        }
        QV_TRY_ASSIGN(StagingFile file, StagingFile::create_beside(destination));
        QV_TRY(copy_entry(entry, file.fd(), plan[i].declared.size));
        if (taken.kind == EntryKind::database) QV_TRY(db::use_rollback_journal(file.fd()));
        QV_TRY(file.close());
        if (taken.kind == EntryKind::database) {
            database = Replacement{std::move(file), destination, {}};
            continue;
        }
        const auto [slot, added] = media_slot.emplace(taken.file_name, media.size());
        if (added) {
            media.push_back(Replacement{std::move(file), destination, {}});
        } else {
            media[slot->second].staged = std::move(file);
        }
    }
    if (database) QV_TRY(prepare_restorable_database(database->staged.path()));

    // Everything is extracted and checked: on disk in one flush, then into place.
    if (media.empty() && !database) return std::string(kRestored);
    std::vector<fs::path> staged_folders = {state.media_dir};
    if (database) staged_folders.push_back(backup_files::folder_of(state.db_path));
    QV_TRY(backup_files::sync_file_systems(staged_folders));
    QV_TRY(install(state, media, database));
    return std::string(kRestored);
}

}  // namespace commands
