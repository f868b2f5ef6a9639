/*
 * Provides the temporary files through which backups are written, and the clean-up of those a
 * killed program leaves behind. A StagingFile owns a uniquely named file beside its final place,
 * is filled through its descriptor, then synced, closed and renamed; destroyed before the rename,
 * it deletes the file. When a record folder is given, a small record there holds the file's
 * absolute path for as long as the file may exist. The clean-up functions recognise both kinds by
 * the form of their names alone, so the naming and the matching have to agree.
 */
#include "commands/backup/backup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "archive/zip_writer.h"
#include "common/os.h"
#include "db/db.h"

namespace commands {

namespace fs = std::filesystem;

namespace backup_files {
namespace {

constexpr std::string_view kStagingPrefix = ".qv-";
constexpr std::string_view kStagingSuffix = ".part";
constexpr std::string_view kRecordSuffix = ".record";
// SQLite names its side files by adding these to the database's name, so a staged database may
// leave ".part-wal" beside its ".part".
constexpr std::string_view kJournalSuffixes[] = {"-journal", "-wal", "-shm"};
constexpr size_t kStagingIdLength = 13;
constexpr size_t kRecordLimit = 64 * 1024;

// ".qv-" + 13 characters of a new id + `suffix`.
std::string new_staging_name(std::string_view suffix) {
    return std::string(kStagingPrefix) + db::new_id().substr(0, kStagingIdLength) +
           std::string(suffix);
}

// The exact length, 4 + 13 + 5 = 22 for ".part", is part of the test; the 13 characters in the
// middle are not examined.
bool has_staging_form(std::string_view name, std::string_view suffix) {
    return name.size() == kStagingPrefix.size() + kStagingIdLength + suffix.size() &&
           name.starts_with(kStagingPrefix) && name.ends_with(suffix);
}

// lstat does not follow links, so a link bearing a staging name is left alone by the clean-up.
bool is_regular_file_here(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Calls `remove` for every regular file directly in `folder` whose name `matches`.
template <class Matches, class Remove>
void for_each_file_named(const fs::path& folder, Matches matches, Remove remove) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (matches(it->path().filename().string()) && is_regular_file_here(it->path())) {
            remove(it->path());
        }
    }
}

// Writes `text` to a new file at `path`; the error is the system's message.
Status write_new_file(const fs::path& path, std::string_view text) {
    os::UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return Error{os::error_text(errno)};
    const Status written = os::write_all(fd.get(), text.data(), text.size());
    // The file is closed even after a failed write, whose error then takes precedence over that of
    // the close.
    const Status closed = fd.close();
    if (!closed.ok() && written.ok()) return closed;
    if (!written.ok()) ::unlink(path.c_str());
    return written;
}

constexpr const char* kNotRegular = "O arquivo não é um arquivo comum.";

}  // namespace

// Links are followed, so a link that names nothing counts as absent.
bool something_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

// A bare name such as "a.zip" has an empty parent path, which would not open as a folder; "."
// stands for it.
fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Makes a rename or a deletion in the folder itself durable. It is best effort: callers learn of
// no failure.
void sync_folder(const fs::path& folder) {
    const os::UniqueFd fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

Status sync_file_systems(const std::vector<fs::path>& folders) {
    std::vector<dev_t> done;
    for (const fs::path& folder : folders) {
        const os::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) return Error{os::error_text(errno)};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return Error{os::error_text(errno)};
        // One syncfs covers a whole file system, so three folders on two devices need two calls.
        if (std::find(done.begin(), done.end(), info.st_dev) != done.end()) continue;
        if (::syncfs(fd.get()) != 0) return Error{os::error_text(errno)};
        done.push_back(info.st_dev);
    }
    return ok_status();
}

bool is_staging_name(std::string_view name) {
    if (has_staging_form(name, kStagingSuffix)) return true;
    for (const std::string_view journal : kJournalSuffixes) {
        if (name.ends_with(journal) &&
            has_staging_form(name.substr(0, name.size() - journal.size()), kStagingSuffix)) {
            // Reached for ".part-wal" and the like: what remains once the suffix is cut off has to
            // be a full staging name.
            return true;
        }
    }
    return false;
}

void remove_staging_leftovers(const fs::path& folder) {
    for_each_file_named(folder, is_staging_name,
                        [](const fs::path& path) { ::unlink(path.c_str()); });
}

void remove_recorded_staging_files(const fs::path& record_folder) {
    const auto is_record = [](std::string_view name) {
        return has_staging_form(name, kRecordSuffix);
    };
    // The record is deleted whatever became of the file it names, also when it is too long or
    // names something else.
    for_each_file_named(record_folder, is_record, [](const fs::path& record) {
        auto bytes = read_whole_file(record);
        if (bytes.ok() && bytes->size() <= kRecordLimit) {
            const fs::path staged(std::string(bytes->begin(), bytes->end()));
            // Only ever a staging file of this program's own naming.
            if (has_staging_form(staged.filename().string(), kStagingSuffix) &&
                is_regular_file_here(staged)) {
                ::unlink(staged.c_str());
            }
        }
        ::unlink(record.c_str());
    });
}

// The exchange leaves the source's paths empty, so that its destructor does not delete the file
// that now belongs to this object.
StagingFile::StagingFile(StagingFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      record_(std::exchange(other.record_, {})),
      fd_(std::move(other.fd_)) {}

StagingFile& StagingFile::operator=(StagingFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is deleted first; otherwise nothing would own it any more.
        discard();
        path_ = std::exchange(other.path_, {});
        record_ = std::exchange(other.record_, {});
        fd_ = std::move(other.fd_);
    }
    return *this;
}

StagingFile::~StagingFile() {
    discard();
}

Result<StagingFile> StagingFile::create_beside(const fs::path& final_path,
                                               const fs::path& record_folder) {
    const fs::path folder = folder_of(final_path);
    // Only a name already taken is tried again, with a new name and record, up to nine attempts in
    // all (0 to 8).
    for (int attempt = 0;; ++attempt) {
        StagingFile file;
        file.path_ = folder / new_staging_name(kStagingSuffix);
        if (!record_folder.empty()) {
            std::error_code ec;
            // The clean-up may run from another working directory, where a relative path would
            // name another file.
            const fs::path absolute = fs::absolute(file.path_, ec);
            if (ec) return Error{ec.message()};
            const fs::path record = record_folder / new_staging_name(kRecordSuffix);
            // The record is written before the file is created: a kill in between leaves a record
            // naming nothing, not a file nobody knows of.
            QV_TRY(write_new_file(record, absolute.string()));
            file.record_ = record;
        }
        file.fd_ = os::UniqueFd(
            ::open(file.path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.fd_) return file;
        const int error = errno;
        // The name was not created here and may be someone else's file; clearing it keeps the
        // destructor from deleting that file. The record is still removed.
        file.path_.clear();
        if (error != EEXIST || attempt >= 8) return Error{os::error_text(error)};
    }
}

Result<StagingFile> StagingFile::link_beside(const fs::path& existing) {
    const fs::path folder = folder_of(existing);
    for (int attempt = 0;; ++attempt) {
        StagingFile file;
        file.path_ = folder / new_staging_name(kStagingSuffix);
        // Gives the existing file a second name without copying its bytes, so the content outlives
        // a replacement of the first name. No descriptor is opened and no record is written.
        if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, file.path_.c_str(), 0) == 0) {
            return file;
        }
        const int error = errno;
        file.path_.clear();
        if (error != EEXIST || attempt >= 8) return Error{os::error_text(error)};
    }
}

Status StagingFile::sync_and_close() {
    const bool synced = ::fsync(fd_.get()) == 0;
    // Saved at once, because the close below may overwrite errno.
    const int sync_error = errno;
    const Status closed = close();
    if (!synced) return Error{os::error_text(sync_error)};
    return closed;
}

Status StagingFile::close() {
    return fd_.close();
}

Status StagingFile::rename_to(const fs::path& final_path) {
    if (::rename(path_.c_str(), final_path.c_str()) != 0) return Error{os::error_text(errno)};
    // The old name is gone, so discard has only the descriptor and the record left to deal with.
    // After a failed rename the path stays set and the destructor deletes the file.
    path_.clear();
    discard();
    return ok_status();
}

// Can be called repeatedly, since each field is emptied once dealt with.
void StagingFile::discard() {
    fd_ = os::UniqueFd();
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    // The record goes last, so that it names the file for as long as the file exists.
    if (!record_.empty()) ::unlink(record_.c_str());
    record_.clear();
}

Result<std::vector<uint8_t>> read_whole_file(const fs::path& path) {
    // Non-blocking, so that a FIFO put in a file's place cannot hold the open; checked next.
    const os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return Error{os::error_text(errno)};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Error{os::error_text(errno)};
    if (!S_ISREG(info.st_mode)) return Error{kNotRegular};
    if (static_cast<uint64_t>(info.st_size) > archive::kMaxZip32) {
        return Error{archive::kTooLargeText};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    // The loop ends only on a read that leaves room. For 1000 bytes the first read fills the
    // buffer, which grows to 66536; the second gets nothing, and the final resize returns to 1000.
    // A file that shrank ends on the first read.
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(filled + 65536);  // the file may have grown
        QV_TRY_ASSIGN(const size_t got,
                      os::read_full(fd.get(), bytes.data() + filled, bytes.size() - filled));
        filled += got;
        if (filled < bytes.size()) break;  // the end of the file
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace backup_files

}  // namespace commands
