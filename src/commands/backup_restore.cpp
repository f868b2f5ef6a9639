// The restore of a backup archive. Every taken entry is checked against its declared size and
// staged beside its destination; the staged database must be an intact database of this
// program. Only then does anything live change: the staged files are flushed in one pass, the
// database is written into the live one through SQLite, and then the media files are renamed
// into place. The files they replace are kept aside until the end, so that a failure on the way
// puts everything back as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "archive/zip_directory.h"
#include "commands/backup.h"
#include "commands/backup_database.h"
#include "commands/backup_files.h"
#include "common/os.h"

namespace fs = std::filesystem;
using backup_files::StagingFile;
using backup_files::system_text;

namespace {

constexpr const char* kZipMissing = "Arquivo de backup selecionado não existe.";
constexpr const char* kNotRegularSource = "O arquivo de backup selecionado não é um arquivo comum.";
constexpr const char* kOpenZipFailed = "Falha ao abrir arquivo ZIP: ";
constexpr const char* kInvalidZip = "Arquivo ZIP inválido: ";
constexpr const char* kSizeMismatch =
    "Arquivo ZIP inválido: o conteúdo de uma entrada não tem o tamanho declarado.";
constexpr const char* kOutOfProportion =
    "Arquivo ZIP recusado: uma entrada declara um tamanho descompactado mais de mil vezes maior "
    "que o seu tamanho compactado.";
constexpr const char* kNoSpace = "Espaço livre em disco insuficiente para restaurar este backup.";
constexpr const char* kMediaDirFailed = "Falha ao criar diretório de mídias: ";
constexpr const char* kRestored = "Backup restaurado com sucesso.";
constexpr const char* kMediaPrefix = "medias/";
constexpr size_t kCopyBuffer = 8192;
constexpr uint64_t kMaxInflation = 1000;
constexpr uint64_t kFreeSpaceMargin = 64ull << 20;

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

// Closes an entry of the archive on every path.
struct OpenEntry {
    zip_file_t* file = nullptr;
    ~OpenEntry() {
        if (file != nullptr) zip_fclose(file);
    }
};

struct ArchiveHandle {
    zip_t* archive = nullptr;
    ~ArchiveHandle() {
        if (archive != nullptr) zip_discard(archive);
    }
};

std::string reader_text(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

std::string reader_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Opens the chosen file for reading without waiting on a FIFO or a device, which are refused.
Result<int> open_source(const std::string& zip_path) {
    const int fd = ::open(zip_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Error{kOpenZipFailed + system_text(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Error{kOpenZipFailed + system_text(error)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error{kNotRegularSource};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// An entry of the archive with what the restore does with it and its declared sizes.
struct PlannedEntry {
    Taken taken;
    backup_internal::DeclaredSize declared;
};

Error inconsistent_archive() {
    return Error{kInvalidZip + reader_text(ZIP_ER_INCONS)};
}

// Every entry in central-directory order, classified by its stored name (as stored: libzip's
// name stops at a NUL). `stored` must describe the same entries as libzip reads.
Result<std::vector<PlannedEntry>> plan_entries(zip_t* archive, const archive::Directory& stored) {
    std::vector<PlannedEntry> plan;
    plan.reserve(stored.entries.size());
    for (size_t i = 0; i < stored.entries.size(); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_STRICT, &stat) != 0) {
            return Error{reader_text(archive)};
        }
        if (stat.comp_size != stored.entries[i].compressed_size) return inconsistent_archive();
        const std::string& stored_name = stored.entries[i].name;
        PlannedEntry entry;
        if (stored_name.find('\0') == std::string::npos && stat.name != nullptr) {
            entry.taken = classify(stat.name);
        }
        entry.declared = {stat.size, stat.comp_size};
        plan.push_back(std::move(entry));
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
Status check_room(const AppState& state, const std::vector<PlannedEntry>& plan,
                  uint64_t archive_bytes) {
    std::vector<backup_internal::DeclaredSize> taken;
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
        return Error{system_text(errno)};
    }
    const uint64_t overhead = restored_database
                                  ? backup_internal::database_overhead(
                                        file_size_or_zero(state.db_path), *restored_database)
                                  : 0;
    return backup_internal::check_declared_sizes(
        taken, archive_bytes, overhead, static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize);
}

// Streams an entry's data into `out` through an 8 KiB buffer, reading until the end so that the
// reader checks the CRC-32; the data must have exactly the declared size.
Status copy_entry(zip_file_t* entry, int out, uint64_t declared_size) {
    std::array<char, kCopyBuffer> buffer;
    uint64_t copied = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) return Error{zip_file_strerror(entry)};
        if (n == 0) break;
        copied += static_cast<uint64_t>(n);
        if (copied > declared_size) return Error{kSizeMismatch};
        QV_TRY(os::write_all(out, buffer.data(), static_cast<size_t>(n)));
    }
    if (copied != declared_size) return Error{kSizeMismatch};
    return ok_status();
}

// Reads exactly `size` bytes; false on an error or an early end.
bool read_exactly(int fd, char* out, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n, size -= static_cast<size_t>(n);
    }
    return true;
}

// Whether `path` is a regular file already holding exactly the entry's bytes, read to the end so
// that the reader checks the CRC-32. Restoring a folder's own backup then rewrites none of its
// photos: replacing a file frees the old one's blocks, which costs a device round trip per file on
// a disk that trims them.
// `read_from_entry` tells whether the entry was read from (and must be opened again to be copied).
bool holds_entry_bytes(const fs::path& path, zip_file_t* entry, uint64_t declared_size,
                       bool& read_from_entry) {
    read_from_entry = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) == declared_size;
    read_from_entry = same;
    std::array<char, kCopyBuffer> from_entry;
    std::array<char, kCopyBuffer> from_file;
    uint64_t compared = 0;
    while (same) {
        const zip_int64_t n = zip_fread(entry, from_entry.data(), from_entry.size());
        if (n <= 0) {
            same = n == 0 && compared == declared_size;
            break;
        }
        compared += static_cast<uint64_t>(n);
        same = compared <= declared_size &&
               read_exactly(fd, from_file.data(), static_cast<size_t>(n)) &&
               std::memcmp(from_entry.data(), from_file.data(), static_cast<size_t>(n)) == 0;
    }
    ::close(fd);
    return same;
}

// A staged file that takes its destination's place. The file there before is kept under a
// second (staging) name until the restore is through, so that a failure can put it back; it goes
// when this is dropped.
struct Replacement {
    StagingFile staged;  // no path: the destination already holds the entry's bytes
    fs::path destination;
    StagingFile previous;  // no path: nothing was kept
    bool placed = false;

    Status keep_previous() {
        if (staged.path().empty()) return ok_status();
        struct stat info {};
        if (::lstat(destination.c_str(), &info) != 0) {
            return errno == ENOENT ? ok_status() : Status(Error{system_text(errno)});
        }
        // A folder is never replaced: renaming a file over it fails.
        if (S_ISDIR(info.st_mode)) return ok_status();
        QV_TRY_ASSIGN(previous, StagingFile::link_beside(destination));
        return ok_status();
    }

    Status place() {
        if (staged.path().empty()) return ok_status();
        QV_TRY(staged.rename_to(destination));
        placed = true;
        return ok_status();
    }

    // Best effort: what cannot be put back stays as the restore left it.
    void undo() {
        if (!placed) return;
        if (previous.path().empty()) {
            ::unlink(destination.c_str());
        } else {
            (void)previous.rename_to(destination);
        }
        placed = false;
    }
};

// The database that went in: how to take it back out, and what becomes the .bak copy once the
// whole restore is through.
struct InstalledDatabase {
    std::optional<backup_internal::DatabaseCopy> previous;  // written back through SQLite
    std::optional<Replacement> replaced;                    // or the file itself was swapped

    void undo(const fs::path& db_path) {
        if (replaced) replaced->undo();
        if (previous) (void)previous->write_into(db_path);
    }

    // A courtesy copy: failures are ignored.
    void keep_previous(const fs::path& db_path) {
        const fs::path bak_path = fs::path(db_path).replace_extension("db.bak");
        if (previous) backup_internal::keep_previous_database(*previous, bak_path);
        // A file SQLite could not read is kept as it was.
        if (replaced && !replaced->previous.path().empty()) {
            (void)replaced->previous.rename_to(bak_path);
        }
    }
};

// Swaps the live file for the staged one: for a missing file, and for one so damaged that SQLite
// cannot read it (no connection can be using it), whose journals are removed so that they are
// not played into the new one.
Result<InstalledDatabase> swap_database_file(Replacement database, const fs::path& db_path) {
    QV_TRY(database.keep_previous());
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        ::unlink((db_path.string() + suffix).c_str());
    }
    QV_TRY(database.place());
    backup_files::sync_folder(backup_files::folder_of(db_path));
    InstalledDatabase installed;
    installed.replaced = std::move(database);
    return installed;
}

// The database is written into the live file through SQLite, after the live content is copied
// into memory, from where a failure later in the restore writes it back.
Result<InstalledDatabase> install_database(Replacement database, const fs::path& db_path) {
    if (!backup_files::something_exists(db_path)) {
        return swap_database_file(std::move(database), db_path);
    }
    QV_TRY_ASSIGN(std::optional<backup_internal::DatabaseCopy> previous,
                  backup_internal::DatabaseCopy::take(db_path));
    if (!previous) return swap_database_file(std::move(database), db_path);
    QV_TRY_ASSIGN(const backup_internal::LiveWrite written,
                  backup_internal::write_into_live_database(database.staged.path(), db_path));
    if (written == backup_internal::LiveWrite::not_a_database) {
        return swap_database_file(std::move(database), db_path);
    }
    InstalledDatabase installed;
    installed.previous = std::move(previous);
    return installed;
}

// Everything staged goes live: the files the photos replace are kept aside first, then the
// database goes in, then the photos. A failure undoes what was done before it.
Status install(const AppState& state, std::vector<Replacement>& media,
               std::optional<Replacement>& database) {
    for (Replacement& photo : media) QV_TRY(photo.keep_previous());
    std::optional<InstalledDatabase> installed;
    if (database) {
        QV_TRY_ASSIGN(installed, install_database(std::move(*database), state.db_path));
    }
    for (size_t i = 0; i < media.size(); ++i) {
        const Status placed = media[i].place();
        if (placed.ok()) continue;
        for (size_t j = i; j-- > 0;) media[j].undo();
        if (installed) installed->undo(state.db_path);
        return placed;
    }
    if (!media.empty()) backup_files::sync_folder(state.media_dir);
    if (installed) installed->keep_previous(state.db_path);
    return ok_status();
}

}  // namespace

namespace backup_internal {

uint64_t database_overhead(uint64_t live_bytes, uint64_t restored_bytes) {
    return 2 * live_bytes + (restored_bytes > live_bytes ? restored_bytes - live_bytes : 0);
}

Status check_declared_sizes(const std::vector<DeclaredSize>& entries, uint64_t archive_bytes,
                            uint64_t extra_bytes, uint64_t free_bytes) {
    uint64_t declared = 0;
    for (const DeclaredSize& entry : entries) {
        if (entry.compressed < entry.size / kMaxInflation ||
            (entry.compressed == entry.size / kMaxInflation && entry.size % kMaxInflation != 0)) {
            return Error{kOutOfProportion};
        }
        declared = entry.size > UINT64_MAX - declared ? UINT64_MAX : declared + entry.size;
    }
    if (archive_bytes < declared / kMaxInflation ||
        (archive_bytes == declared / kMaxInflation && declared % kMaxInflation != 0)) {
        return Error{kOutOfProportion};
    }
    const uint64_t needed =
        declared > UINT64_MAX - extra_bytes ? UINT64_MAX : declared + extra_bytes;
    if (needed > free_bytes || free_bytes - needed < kFreeSpaceMargin) return Error{kNoSpace};
    return ok_status();
}

}  // namespace backup_internal

Result<std::string> import_backup_from_path(const AppState& state, const std::string& zip_path) {
    if (!backup_files::something_exists(zip_path)) return Error{kZipMissing};
    QV_TRY_ASSIGN(const int fd, open_source(zip_path));
    // Read before libzip takes the descriptor over (it closes it).
    const auto stored = archive::read_directory(fd);
    const bool apart = stored && archive::entries_apart(fd, *stored);
    struct stat source {};
    const uint64_t archive_bytes =
        ::fstat(fd, &source) == 0 ? static_cast<uint64_t>(source.st_size) : 0;
    ArchiveHandle zip;
    int zip_error_code = 0;
    zip.archive = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &zip_error_code);
    if (zip.archive == nullptr) {
        ::close(fd);
        return Error{kInvalidZip + reader_text(zip_error_code)};
    }
    // Entries that share bytes or lie outside the archive, or a directory that libzip reads
    // otherwise, are refused.
    if (!apart ||
        static_cast<zip_int64_t>(stored->entries.size()) != zip_get_num_entries(zip.archive, 0)) {
        return inconsistent_archive();
    }
    QV_TRY_ASSIGN(const std::vector<PlannedEntry> plan, plan_entries(zip.archive, *stored));
    QV_TRY(check_room(state, plan, archive_bytes));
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
        const auto index = static_cast<zip_uint64_t>(i);
        OpenEntry entry{zip_fopen_index(zip.archive, index, 0)};
        if (entry.file == nullptr) return Error{reader_text(zip.archive)};
        const Taken& taken = plan[i].taken;
        if (taken.kind == EntryKind::ignored) continue;
        const fs::path destination =
            taken.kind == EntryKind::media ? state.media_dir / taken.file_name : state.db_path;
        if (taken.kind == EntryKind::media) {
            bool read_from_entry = false;
            if (holds_entry_bytes(destination, entry.file, plan[i].declared.size,
                                  read_from_entry)) {
                // Already in place; an earlier entry of this name staged for it is dropped.
                const auto earlier = media_slot.find(taken.file_name);
                if (earlier != media_slot.end()) media[earlier->second].staged = StagingFile{};
                continue;
            }
            if (read_from_entry) {
                zip_fclose(std::exchange(entry.file, zip_fopen_index(zip.archive, index, 0)));
                if (entry.file == nullptr) return Error{reader_text(zip.archive)};
            }
        }
        QV_TRY_ASSIGN(StagingFile file, StagingFile::create_beside(destination));
        QV_TRY(copy_entry(entry.file, file.fd(), plan[i].declared.size));
        if (taken.kind == EntryKind::database) {
            QV_TRY(backup_internal::use_rollback_journal(file.fd()));
        }
        QV_TRY(file.close());
        if (taken.kind == EntryKind::database) {
            database = Replacement{std::move(file), destination, {}, false};
            continue;
        }
        const auto [slot, added] = media_slot.emplace(taken.file_name, media.size());
        if (added) {
            media.push_back(Replacement{std::move(file), destination, {}, false});
        } else {
            media[slot->second].staged = std::move(file);
        }
    }
    if (database) QV_TRY(backup_internal::check_restorable_database(database->staged.path()));

    // Everything is extracted and checked: on disk in one flush, then into place.
    if (media.empty() && !database) return std::string(kRestored);
    std::vector<fs::path> staged_folders = {state.media_dir};
    if (database) staged_folders.push_back(backup_files::folder_of(state.db_path));
    QV_TRY(backup_files::sync_file_systems(staged_folders));
    QV_TRY(install(state, media, database));
    return std::string(kRestored);
}
