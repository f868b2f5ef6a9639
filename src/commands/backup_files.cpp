/*
 * Gives the backup code its file operations: staging files that take shape beside their
 * destination, flushes to disk, and a bounded read of a whole file. A StagingFile owns both a path
 * and a descriptor; it is created beside the final path, written through its descriptor, closed,
 * and then renamed into place. Until that rename, dropping the object deletes the file, so an
 * early return leaves nothing behind. What a killed process leaves is recognised later by the
 * shape of its name.
 */
#include "commands/backup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "archive/zip_writer.h"
#include "db/db.h"

namespace fs = std::filesystem;

namespace backup_files {
namespace {

constexpr std::string_view kStagingPrefix = ".qv-";
constexpr std::string_view kStagingSuffix = ".part";
// An id is cut to this length, so a whole staging name has 4 + 13 + 5 = 22 characters. Changing
// any of the three parts makes files left under the old pattern unrecognisable to the sweep.
constexpr size_t kStagingIdLength = 13;

constexpr const char* kNotRegular = "O arquivo não é um arquivo comum.";

}  // namespace

std::string system_text(int error) {
    return std::generic_category().message(error);
}

bool something_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Flushing the folder is what makes a finished rename in it survive a power cut. Errors are
// ignored, so callers get no promise from it.
void sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// One syncfs covers everything written to a file system, so folders that share a device cost a
// single flush. The first failure ends the pass.
Status sync_file_systems(const std::vector<fs::path>& folders) {
    std::vector<dev_t> done;
    for (const fs::path& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Error{system_text(errno)};
        struct stat info {};
        bool synced = true;
        int error = 0;
        if (::fstat(fd, &info) != 0) {
            // The error is saved at once because the close below may overwrite errno.
            synced = false, error = errno;
        } else if (std::find(done.begin(), done.end(), info.st_dev) == done.end()) {
            if (::syncfs(fd) != 0) synced = false, error = errno;
            done.push_back(info.st_dev);
        }
        ::close(fd);
        if (!synced) return Error{system_text(error)};
    }
    return ok_status();
}

bool is_staging_name(std::string_view name) {
    return name.size() == kStagingPrefix.size() + kStagingIdLength + kStagingSuffix.size() &&
           name.starts_with(kStagingPrefix) && name.ends_with(kStagingSuffix);
}

// Deletes every regular file whose name fits the pattern, even one still being written, so it must
// not run while a staging file is in use. Symbolic links are not followed and stay; a folder that
// cannot be opened ends the loop before it starts.
void remove_staging_leftovers(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        if (!is_staging_name(it->path().filename().string())) continue;
        if (!fs::is_regular_file(it->symlink_status(status_ec)) || status_ec) continue;
        ::unlink(it->path().c_str());
    }
}

StagingFile::StagingFile(StagingFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
    // A moved-from path has no guaranteed value; left filled, it would make the other object's
    // destructor unlink the file now owned here.
    other.path_.clear();
}

StagingFile& StagingFile::operator=(StagingFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        other.path_.clear();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

StagingFile::~StagingFile() {
    discard();
}

Result<StagingFile> StagingFile::create_beside(const fs::path& final_path) {
    const fs::path folder = folder_of(final_path);
    // O_EXCL makes the open fail on a taken name, and only that failure is retried with a new id:
    // attempts 0 to 8, nine opens at most.
    for (int attempt = 0;; ++attempt) {
        StagingFile file;
        file.path_ =
            folder / (std::string(kStagingPrefix) + db::new_id().substr(0, kStagingIdLength) +
                      std::string(kStagingSuffix));
        file.fd_ =
            ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd_ >= 0) return file;
        const int error = errno;
        // The failed open created nothing, so the path is forgotten before the destructor could
        // unlink somebody else's file.
        file.path_.clear();
        if (error != EEXIST || attempt >= 8) return Error{system_text(error)};
    }
}

Status StagingFile::sync_and_close() {
    // The descriptor is closed even when the flush fails, and the flush error takes precedence
    // over one from closing.
    const bool synced = ::fsync(fd_) == 0;
    const int sync_error = errno;
    const Status closed = close();
    if (!synced) return Error{system_text(sync_error)};
    return closed;
}

Status StagingFile::close() {
    // The descriptor is given up before the result is known, since Linux releases it even when
    // close reports an error; a second close could hit an unrelated file.
    if (::close(std::exchange(fd_, -1)) != 0) return Error{system_text(errno)};
    return ok_status();
}

Status StagingFile::rename_to(const fs::path& final_path) {
    if (::rename(path_.c_str(), final_path.c_str()) != 0) return Error{system_text(errno)};
    // With the path cleared, discard no longer has a name to delete.
    path_.clear();
    return ok_status();
}

void StagingFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

Result<std::vector<uint8_t>> read_whole_file(const fs::path& path) {
    // Non-blocking, so that a FIFO put in a file's place cannot hold the open; checked next.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Error{system_text(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Error{system_text(error)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error{kNotRegular};
    }
    if (static_cast<uint64_t>(info.st_size) > archive::kMaxZip32) {
        ::close(fd);
        return Error{archive::kTooLargeText};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    for (;;) {
        // A full buffer must grow before reading, because a zero-length read returns 0 and would
        // look like the end. A 100-byte file fills its 100 bytes, grows to 65636, reads 0 and is
        // trimmed back to 100.
        if (filled == bytes.size()) bytes.resize(filled + 65536);  // the file may have grown
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return Error{system_text(error)};
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace backup_files
