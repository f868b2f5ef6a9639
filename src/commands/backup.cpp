#include "commands/backup.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "archive/zip_names.h"
#include "archive/zip_writer.h"
#include "config/network.h"
#include "db/db.h"
#include "runtime/runtime.h"

namespace fs = std::filesystem;

void to_json(Json& j, const BackupResult& result) {
    j = Json{{"success", result.success},
             {"filename", result.filename},
             {"filepath", result.filepath},
             {"online_synced", result.online_synced},
             {"provider", result.provider},
             {"timestamp", result.timestamp},
             {"error_msg", nullable(result.error_msg)}};
}

namespace {

constexpr const char* kCreateZipFailed = "Falha ao criar arquivo ZIP: ";
constexpr const char* kFinishZipFailed = "Falha ao concluir arquivo ZIP: ";
constexpr const char* kZipMissing = "Arquivo de backup selecionado não existe.";
constexpr const char* kOpenZipFailed = "Falha ao abrir arquivo ZIP: ";
constexpr const char* kInvalidZip = "Arquivo ZIP inválido: ";
constexpr const char* kMediaDirFailed = "Falha ao criar diretório de mídias: ";
constexpr const char* kRestored = "Backup restaurado com sucesso.";
constexpr const char* kLockError = "Erro de lock do backup";
constexpr const char* kAlreadyRunning = "Já existe um backup em execução no momento.";
constexpr const char* kOffline = "Local OK. Offline (sem conexão para sincronizar online).";
constexpr const char* kMediaPrefix = "medias/";
constexpr size_t kCopyBuffer = 8192;

std::string system_text(int error) {
    return std::generic_category().message(error);
}

// "Something exists there" as far as the file system can tell (symbolic links followed).
bool something_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Flushes a folder's entries (a rename within it) to disk; best effort.
void sync_folder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A new file beside its final path, removed unless it is renamed into place. Created exclusively
// and never through a symbolic link.
class TempFile {
  public:
    TempFile() = default;
    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
        other.path_.clear();
    }
    TempFile& operator=(TempFile&& other) noexcept {
        if (this != &other) {
            discard();
            path_ = std::move(other.path_);
            other.path_.clear();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~TempFile() { discard(); }

    // The error is the system's message.
    static Result<TempFile> create_beside(const fs::path& final_path) {
        const fs::path folder = folder_of(final_path);
        for (int attempt = 0;; ++attempt) {
            TempFile file;
            file.path_ = folder / (".qv-" + db::new_id().substr(0, 13) + ".part");
            file.fd_ = ::open(file.path_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (file.fd_ >= 0) return file;
            const int error = errno;
            file.path_.clear();
            if (error != EEXIST || attempt >= 8) return Error{system_text(error)};
        }
    }

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    // Flushes the data to disk and closes the file.
    Status finish() {
        const bool synced = ::fsync(fd_) == 0;
        const int sync_error = errno;
        const bool closed = ::close(std::exchange(fd_, -1)) == 0;
        if (!synced) return Error{system_text(sync_error)};
        if (!closed) return Error{system_text(errno)};
        return ok_status();
    }

    // Replaces `final_path` (never following a link there) with this file.
    Status rename_to(const fs::path& final_path) {
        if (::rename(path_.c_str(), final_path.c_str()) != 0) return Error{system_text(errno)};
        path_.clear();
        return ok_status();
    }

  private:
    void discard() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

    fs::path path_;
    int fd_ = -1;
};

// Reads a file whole; the error is the system's message (or the writer's for a huge file).
Result<std::vector<uint8_t>> read_whole_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Error{system_text(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Error{system_text(error)};
    }
    if (static_cast<uint64_t>(info.st_size) > archive::kMaxZip32) {
        ::close(fd);
        return Error{archive::kTooLargeText};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    for (;;) {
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

// Every regular file directly inside the media folder, in listing order.
Status add_media_entries(const fs::path& media_dir, std::vector<archive::EntrySource>& entries) {
    std::error_code ec;
    fs::directory_iterator it(media_dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        const fs::file_status status = it->symlink_status(status_ec);
        if (status_ec || !fs::is_regular_file(status)) continue;
        const std::string name = it->path().filename().string();
        if (!valid_utf8(name)) {
            return Error{"Nome de arquivo da pasta de mídias não é texto Unicode válido"};
        }
        entries.push_back(
            {kMediaPrefix + name, [path = it->path()] { return read_whole_file(path); }});
    }
    if (ec) return Error{ec.message()};
    return ok_status();
}

}  // namespace

namespace backup_internal {

Result<std::vector<uint8_t>> snapshot_database(const fs::path& db_path) {
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    auto fail = [&](sqlite3* handle, const std::string& suffix = {}) -> Error {
        Error error{std::string(handle ? sqlite3_errmsg(handle) : "out of memory") + suffix};
        sqlite3_close(source);
        sqlite3_close(copy);
        return error;
    };
    if (sqlite3_open_v2(db_path.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        return fail(source, ": " + db_path.string());
    }
    sqlite3_busy_timeout(source, 5000);
    // A private in-memory database (memdb) whose image can be read without another copy.
    if (sqlite3_open_v2("file:backup-snapshot?vfs=memdb", &copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        return fail(copy);
    }
    // The read transaction waits out writers (busy time-out) and pins one consistent state.
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return fail(source);
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) return fail(copy);
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        Error error{sqlite3_errstr(stepped)};
        sqlite3_close(source);
        sqlite3_close(copy);
        return error;
    }
    sqlite3_exec(source, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(source);
    source = nullptr;

    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(copy, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    const bool borrowed = image != nullptr;
    if (!borrowed) image = sqlite3_serialize(copy, "main", &size, 0);
    if (image == nullptr && size != 0) return fail(copy);
    std::vector<uint8_t> bytes(image, image + size);
    if (!borrowed) sqlite3_free(image);
    sqlite3_close(copy);
    return bytes;
}

namespace {

// One probe in flight: the transfer advances in non-blocking steps.
class Probe {
  public:
    Probe(std::function<void(bool)> done) : done_(std::move(done)) {}
    ~Probe() {
        if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
        if (easy_ != nullptr) curl_easy_cleanup(easy_);
        if (multi_ != nullptr) curl_multi_cleanup(multi_);
    }

    bool start(const std::string& url, std::chrono::milliseconds timeout) {
        static std::once_flag global_init;
        std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (easy_ == nullptr || multi_ == nullptr) return false;
        // The body is not wanted: refusing its first bytes ends the transfer once the head is in.
        auto drop_body = +[](char*, size_t, size_t, void*) -> size_t { return 0; };
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, drop_body);
        return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }

    // Advances the transfer without blocking; true once it has ended.
    bool step() {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) return true;
        return running == 0;
    }

    // How long to leave the transfer alone before the next step.
    std::chrono::milliseconds pause() const {
        long wait = -1;
        curl_multi_timeout(multi_, &wait);
        return std::chrono::milliseconds(std::clamp<long>(wait < 0 ? 10 : wait, 1, 10));
    }

    void finish() {
        long status = 0;
        if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        auto done = std::move(done_);
        done(status > 0);
    }

  private:
    std::function<void(bool)> done_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
};

void advance(const std::shared_ptr<Probe>& probe) {
    if (probe->step()) return probe->finish();
    runtime::spawn_after(probe->pause(), [probe] { advance(probe); });
}

}  // namespace

void probe_connectivity(const std::string& url, std::chrono::milliseconds timeout,
                        std::function<void(bool)> done) {
    auto probe = std::make_shared<Probe>(std::move(done));
    if (!probe->start(url, timeout)) return probe->finish();
    advance(probe);
}

RunSettings default_run_settings() {
    return {config::kConnectivityProbeUrl, config::kConnectivityProbeTimeout,
            config::kOnlineSyncWait};
}

namespace {

std::string archive_file_name() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return std::string("backup_quirovana_") + stamp + ".zip";
}

void clear_running(const AppState& state) {
    try {
        state.backup_running.clear();
    } catch (const std::system_error&) {
        // A lock that cannot be taken leaves nothing else to do.
    }
}

// Steps 8 to 10 of a run: the flag, the log row, the reply.
void finish_run(const AppState& state, const BackupResult& result, const std::string& backup_type,
                const Deferred<BackupResult>::Completion& done) {
    clear_running(state);
    log_backup(state.db_path, result, backup_type);
    done(result);
}

}  // namespace

Deferred<BackupResult> perform_backup_with(const AppState& state, std::string backup_type,
                                           std::string provider, RunSettings settings) {
    return Deferred<BackupResult>([&state, backup_type = std::move(backup_type),
                                   provider = std::move(provider), settings = std::move(settings)](
                                      Deferred<BackupResult>::Completion done) {
        try {
            if (!state.backup_running.try_set()) return done(Error{kAlreadyRunning});
        } catch (const std::system_error&) {
            return done(Error{kLockError});
        }
        if (!something_exists(state.backup_dir)) {
            std::error_code ec;
            fs::create_directories(state.backup_dir, ec);
            if (ec) {
                clear_running(state);
                return done(Error{ec.message()});
            }
        }
        BackupResult result;
        result.timestamp = db::now_rfc3339();
        result.filename = archive_file_name();
        const fs::path archive_path = state.backup_dir / result.filename;
        const std::string filepath = archive_path.string();
        result.filepath = valid_utf8(filepath) ? filepath : std::string();
        result.provider = provider;

        const Status written = create_backup_zip(state.db_path, state.media_dir, archive_path);
        if (!written.ok()) {
            result.error_msg = written.error();
            return finish_run(state, result, backup_type, done);
        }
        // The probe and the wait after an answer run on the runtime's timer, giving the worker
        // thread back meanwhile.
        probe_connectivity(
            settings.probe_url, settings.probe_timeout,
            [&state, result, backup_type, done, wait = settings.online_wait](bool online) mutable {
                result.success = true;
                if (!online) {
                    result.error_msg = kOffline;
                    return finish_run(state, result, backup_type, done);
                }
                runtime::spawn_after(wait, [&state, result, backup_type, done]() mutable {
                    result.online_synced = true;
                    finish_run(state, result, backup_type, done);
                });
            });
    });
}

}  // namespace backup_internal

Status create_backup_zip(const fs::path& db_path, const fs::path& media_dir,
                         const fs::path& archive_path) {
    auto created = TempFile::create_beside(archive_path);
    if (!created.ok()) return Error{kCreateZipFailed + created.error()};
    TempFile file = std::move(created).value();

    std::vector<archive::EntrySource> entries;
    if (something_exists(db_path)) {
        entries.push_back(
            {"quirovana.db", [db_path] { return backup_internal::snapshot_database(db_path); }});
    }
    if (something_exists(media_dir)) QV_TRY(add_media_entries(media_dir, entries));

    const auto failure =
        archive::write_zip(file.fd(), entries, std::max(1u, std::thread::hardware_concurrency()));
    if (failure) {
        if (failure->stage == archive::ZipStage::central_directory) {
            return Error{kFinishZipFailed + failure->message};
        }
        return Error{failure->message};
    }
    const Status finished = file.finish();
    if (!finished.ok()) return Error{kFinishZipFailed + finished.error()};
    const Status placed = file.rename_to(archive_path);
    if (!placed.ok()) return Error{kCreateZipFailed + placed.error()};
    sync_folder(folder_of(archive_path));
    return ok_status();
}

void log_backup(const fs::path& db_path, const BackupResult& result,
                const std::string& backup_type) {
    auto conn = db::open_connection(db_path.string());
    if (!conn.ok()) return;
    // CHECK violations, a locked database and every other failure leave no row, nothing more.
    (void)conn->run(
        "INSERT INTO backup_logs (id, backup_time, status, backup_type, file_path, provider, "
        "error_message) VALUES (?, ?, ?, ?, ?, ?, ?)",
        db::new_id(), result.timestamp, result.success ? "success" : "failed", backup_type,
        result.filepath, result.provider, result.error_msg);
}

Result<std::string> export_backup_to_path(const AppState& state, const std::string& target_path) {
    const fs::path target(target_path);
    const fs::path parent = target.parent_path();
    if (!parent.empty() && !something_exists(parent)) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return Error{ec.message()};
    }
    QV_TRY(create_backup_zip(state.db_path, state.media_dir, target));
    return target_path;
}

Deferred<BackupResult> perform_backup(const AppState& state, const std::string& backup_type,
                                      const std::string& provider) {
    return backup_internal::perform_backup_with(state, backup_type, provider,
                                                backup_internal::default_run_settings());
}

// ---- restore ---------------------------------------------------------------------------------

namespace {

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

// Streams an entry's data into `out` through an 8 KiB buffer, reading until the end so that the
// reader checks the CRC-32.
Status copy_entry(zip_file_t* entry, int out) {
    std::array<char, kCopyBuffer> buffer;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) return Error{zip_file_strerror(entry)};
        if (n == 0) return ok_status();
        const char* data = buffer.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(out, data, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                return Error{system_text(errno)};
            }
            data += w;
            left -= static_cast<size_t>(w);
        }
    }
}

struct Staged {
    TempFile file;
    fs::path destination;
};

// Keeps writers of other connections off the live database while it is swapped: taking the
// exclusive lock waits for them (busy time-out) and rolls back any hot journal, so no journal of
// the old file is left to be played into the new one.
class DatabaseLock {
  public:
    ~DatabaseLock() {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
    }
    // An error only when the database is busy past the time-out; a file that is not a database
    // is swapped without the lock.
    Status take(const fs::path& db_path) {
        if (sqlite3_open_v2(db_path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(std::exchange(db_, nullptr));
            return ok_status();
        }
        sqlite3_busy_timeout(db_, 5000);
        // A database in WAL mode: fold and empty its log first, or the old file's log would be
        // played into the new file (a no-op for a rollback journal).
        sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        const int rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return ok_status();
        Error error{sqlite3_errmsg(db_)};
        sqlite3_close(std::exchange(db_, nullptr));
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return error;
        return ok_status();
    }

  private:
    sqlite3* db_ = nullptr;
};

// The .db.bak copy of the database as it is now; failures are ignored.
void keep_previous_database(const fs::path& db_path) {
    const fs::path bak = fs::path(db_path).replace_extension("db.bak");
    auto copy = TempFile::create_beside(bak);
    if (!copy.ok()) return;
    auto bytes = read_whole_file(db_path);
    if (!bytes.ok()) return;
    const uint8_t* data = bytes->data();
    size_t left = bytes->size();
    while (left > 0) {
        const ssize_t n = ::write(copy->fd(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (copy->finish().ok()) (void)copy->rename_to(bak);
}

}  // namespace

Result<std::string> import_backup_from_path(const AppState& state, const std::string& zip_path) {
    if (!something_exists(zip_path)) return Error{kZipMissing};
    const int fd = ::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{kOpenZipFailed + system_text(errno)};
    const auto stored_names = archive::read_stored_names(fd);
    ArchiveHandle zip;
    int zip_error_code = 0;
    zip.archive = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &zip_error_code);
    if (zip.archive == nullptr) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, zip_error_code);
        std::string text = kInvalidZip + std::string(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Error{text};
    }
    if (!something_exists(state.media_dir)) {
        std::error_code ec;
        fs::create_directories(state.media_dir, ec);
        if (ec) return Error{kMediaDirFailed + ec.message()};
    }

    // First every taken entry goes to a checked temporary file beside its destination; a later
    // entry of the same destination replaces an earlier one.
    std::vector<Staged> media;
    std::unordered_map<std::string, size_t> media_slot;  // file name -> index in `media`
    std::optional<Staged> database;
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        OpenEntry entry{zip_fopen_index(zip.archive, index, 0)};
        if (entry.file == nullptr) return Error{reader_text(zip.archive)};
        const char* stored = zip_get_name(zip.archive, index, ZIP_FL_ENC_STRICT);
        if (stored == nullptr) return Error{reader_text(zip.archive)};
        // libzip's name stops at a NUL; the stored bytes show whether there is one.
        const bool has_nul = stored_names && stored_names->size() == static_cast<size_t>(count) &&
                             (*stored_names)[index].find('\0') != std::string::npos;
        const Taken taken = has_nul ? Taken{} : classify(stored);
        if (taken.kind == EntryKind::ignored) continue;
        const fs::path destination =
            taken.kind == EntryKind::media ? state.media_dir / taken.file_name : state.db_path;
        QV_TRY_ASSIGN(TempFile file, TempFile::create_beside(destination));
        QV_TRY(copy_entry(entry.file, file.fd()));
        QV_TRY(file.finish());
        if (taken.kind == EntryKind::database) {
            database = Staged{std::move(file), destination};
            continue;
        }
        const auto [slot, added] = media_slot.emplace(taken.file_name, media.size());
        if (added) {
            media.push_back(Staged{std::move(file), destination});
        } else {
            media[slot->second].file = std::move(file);
        }
    }

    // Everything is extracted and checked: move it into place, the database last.
    DatabaseLock lock;
    const bool replacing_database = database && something_exists(state.db_path);
    if (replacing_database) QV_TRY(lock.take(state.db_path));
    for (Staged& staged : media) QV_TRY(staged.file.rename_to(staged.destination));
    if (!media.empty()) sync_folder(state.media_dir);
    if (database) {
        if (replacing_database) keep_previous_database(state.db_path);
        QV_TRY(database->file.rename_to(database->destination));
        sync_folder(folder_of(state.db_path));
    }
    return std::string(kRestored);
}
