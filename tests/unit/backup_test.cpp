// Backups: the archive's exact layout, export, restore (names, damage, nothing half-replaced)
// and the logged backup run with its flag, probe and wait.
#include <arpa/inet.h>
#include <libdeflate.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "app/state_registry.h"
#include "archive/zip_library.h"
#include "commands/backup/backup.h"
#include "commands/backup/curl_library.h"
#include "commands/backup/restore_journal.h"
#include "commands/users.h"
#include "db/database_copy.h"
#include "host/dispatch.h"
#include "host/setup.h"
#include "test_support.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::expect_error;
using testing_support::expect_ok;

constexpr const char* kRestored = "Backup restaurado com sucesso.";
// The answer to a readable archive in which no entry is one the restore takes. It comes back as an
// error, so such a restore is not mistaken for a success.
constexpr const char* kNothingToRestore =
    "O arquivo selecionado não é um backup deste programa: não contém o banco de dados nem fotos.";
// Reported in error_msg although the run succeeds: the local archive is made, only the connection
// test failed.
constexpr const char* kOffline = "Local OK. Offline (sem conexão para sincronizar online).";

// A xorshift generator: the same size and seed give the same bytes on every run, and they hardly
// compress. Its state must not start at zero, which it could never leave; the product plus 1 keeps
// the seeds used here clear of that.
std::string bytes_of(size_t size, unsigned seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// An assertion in a helper ends only the helper. A failed write marks the test as failed, but the
// caller goes on.
void write_file(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as an empty string, so a test that expects empty content cannot tell the
// two apart.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder (sorted), to show that nothing appeared or vanished.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    // With an error code the iterator does not throw, so a folder that does not exist lists as
    // empty. Entries of subfolders are included, with paths relative to the folder.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        names.push_back(fs::relative(e.path(), folder).string());
    }
    // Directory order is not defined, so two listings can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
}

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    // lstat looks at the link itself and not at its target, so a link and the regular file that
    // replaces it show different inodes.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
}

// Archives made by another writer (libzip), for restore tests.
void make_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
              bool stored = false) {
    int error = 0;
    // ZIP_TRUNCATE lets a test write the same path again with other entries, without keeping those
    // of the last round.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        // libzip takes ownership of the copy only when there are bytes.
        char* copy = data.empty() ? nullptr : static_cast<char*>(malloc(data.size()));
        if (copy != nullptr) memcpy(copy, data.data(), data.size());
        // The last argument tells libzip to free the buffer itself, which is why the copy comes
        // from malloc. An empty entry passes a null pointer and nothing to free.
        zip_source_t* src = zip_source_buffer(za, copy, data.size(), copy != nullptr);
        const zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(za);
        // Stored entries keep their bytes as they are, so a test can find a text inside the
        // archive and change it there.
        if (stored) zip_set_file_compression(za, index, ZIP_CM_STORE, 0);
    }
    // libzip reads the sources and writes the archive only here, so until this call succeeds the
    // file is not complete.
    ASSERT_EQ(zip_close(za), 0);
}

// ---- reading our archive back, field by field ------------------------------------------------

uint16_t u16(const std::string& s, size_t at) {
    // Zip fields are little-endian: the bytes 0x50 0x4b read as 0x4b50. The casts to uint8_t
    // matter because char may be signed, and a byte such as 0x8b would then spread ones over the
    // upper bits.
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}
uint32_t u32(const std::string& s, size_t at) {
    // The low half comes first, so the four bytes "PK", 3, 4 read as 0x04034b50, the signature of
    // a local header.
    return u16(s, at) | static_cast<uint32_t>(u16(s, at + 2)) << 16;
}

// One archive member as parse_archive found it; the data are already inflated and checked against
// the size and the CRC of the header.
struct ParsedEntry {
    std::string name;
    std::string data;  // inflated
};

// Walks the local headers and the central directory, checking every fixed field, and returns
// the entries in archive order.
std::vector<ParsedEntry> parse_archive(const std::string& zip) {
    std::vector<ParsedEntry> entries;
    // Offsets and checksums are kept from the first pass, because the central directory must
    // repeat them for each entry.
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> crcs;
    size_t at = 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    // Local headers follow one another from the first byte. The first signature of another kind
    // ends the loop, and the central directory has to start right there.
    while (at + 4 <= zip.size() && u32(zip, at) == 0x04034b50) {
        SCOPED_TRACE("local header at " + std::to_string(at));
        offsets.push_back(static_cast<uint32_t>(at));
        EXPECT_EQ(u16(zip, at + 4), 20);  // version needed 2.0
        // The flag word is read now but judged only once the name is known, as it depends on the
        // name.
        const uint16_t flags = u16(zip, at + 6);
        EXPECT_EQ(u16(zip, at + 8), 8);        // deflate
        EXPECT_EQ(u16(zip, at + 10), 0);       // 00:00:00
        EXPECT_EQ(u16(zip, at + 12), 0x0021);  // 1980-01-01
        const uint32_t crc = u32(zip, at + 14);
        const uint32_t csize = u32(zip, at + 18);
        const uint32_t usize = u32(zip, at + 22);
        const uint16_t name_len = u16(zip, at + 26);
        EXPECT_EQ(u16(zip, at + 28), 0);  // no extra field
        ParsedEntry entry;
        entry.name = zip.substr(at + 30, name_len);
        // Bit 11 (0x0800) marks a name as UTF-8. It must be set for "café.webp" and clear for
        // "a.webp"; a set bit 3 would mean that the sizes follow the data, and then the walk by
        // the header's sizes would not work.
        const bool non_ascii =
            std::any_of(entry.name.begin(), entry.name.end(), [](char c) { return c & 0x80; });
        EXPECT_EQ(flags, non_ascii ? 0x0800 : 0) << entry.name;  // no data descriptor either
        entry.data.resize(usize);
        size_t produced = 0;
        EXPECT_EQ(libdeflate_deflate_decompress(inflater, zip.data() + at + 30 + name_len, csize,
                                                entry.data.data(), usize, &produced),
                  LIBDEFLATE_SUCCESS);
        // Given a place to report the length, libdeflate also accepts a stream that yields less
        // than the buffer holds, so the length is compared separately.
        EXPECT_EQ(produced, usize);
        EXPECT_EQ(libdeflate_crc32(0, entry.data.data(), usize), crc);
        crcs.push_back(crc);
        // 30 bytes of fixed fields, then the name and the data. The extra field was checked to be
        // empty above, so it needs no place in this sum.
        at += 30 + name_len + csize;  // the next header follows the data directly
        entries.push_back(std::move(entry));
    }
    libdeflate_free_decompressor(inflater);
    const size_t dir_start = at;
    // The directory lists the entries in the same order as their data, so entry i here is compared
    // with local header i.
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("central header " + std::to_string(i));
        EXPECT_EQ(u32(zip, at), 0x02014b50u);
        EXPECT_EQ(u16(zip, at + 4), (3 << 8) | 46);  // Unix, 4.6
        EXPECT_EQ(u16(zip, at + 6), 20);
        const uint16_t name_len = u16(zip, at + 28);
        const std::string name = zip.substr(at + 46, name_len);
        EXPECT_EQ(name, entries[i].name);
        // The two headers of an entry must agree, as readers differ in which of them they trust.
        // The compressed size is compared in the same way below.
        EXPECT_EQ(u16(zip, at + 8), u16(zip, offsets[i] + 6));  // flags as in the local header
        EXPECT_EQ(u16(zip, at + 10), 8);
        EXPECT_EQ(u16(zip, at + 12), 0);
        EXPECT_EQ(u16(zip, at + 14), 0x0021);
        EXPECT_EQ(u32(zip, at + 16), crcs[i]);
        EXPECT_EQ(u32(zip, at + 20), u32(zip, offsets[i] + 18));
        EXPECT_EQ(u32(zip, at + 24), entries[i].data.size());
        EXPECT_EQ(u16(zip, at + 30), 0);  // extra
        EXPECT_EQ(u16(zip, at + 32), 0);  // comment
        EXPECT_EQ(u16(zip, at + 34), 0);  // disk
        EXPECT_EQ(u16(zip, at + 36), 0);  // internal attributes
        // The upper half of the external attributes holds the Unix mode: a regular file that its
        // owner may write and others may read.
        EXPECT_EQ(u32(zip, at + 38), 0100644u << 16);
        EXPECT_EQ(u32(zip, at + 42), offsets[i]);
        // 46 bytes of fixed fields and the name; the extra field and the comment were just checked
        // to be empty.
        at += 46 + name_len;
    }
    EXPECT_EQ(u32(zip, at), 0x06054b50u);
    EXPECT_EQ(u16(zip, at + 8), entries.size());
    EXPECT_EQ(u16(zip, at + 10), entries.size());
    // The end record gives the directory's size and its start. Together with the counts they must
    // match what the walk found.
    EXPECT_EQ(u32(zip, at + 12), at - dir_start);
    EXPECT_EQ(u32(zip, at + 16), dir_start);
    EXPECT_EQ(u16(zip, at + 20), 0);  // no archive comment
    // The end record takes 22 bytes without a comment, so nothing may follow it. Left-over bytes
    // of a longer file would fail here.
    EXPECT_EQ(at + 22, zip.size());
    return entries;
}

std::vector<std::string> names_of(const std::vector<ParsedEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// Another reader agrees: libzip opens it with consistency checks and every CRC verifies.
void expect_libzip_reads(const fs::path& path) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare local headers with the directory when it opens the
    // archive, which it does not do by default.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(za, nullptr) << error;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        char buffer[8192];
        zip_int64_t n;
        // The data are thrown away. Reading to the end is what makes libzip verify the checksum:
        // it returns 0 at a good end and a negative number on a mismatch.
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
        }
        EXPECT_EQ(n, 0) << zip_file_strerror(f);
        zip_fclose(f);
    }
    // Closes the archive without writing, which is enough for one opened to be read.
    zip_discard(za);
}

// Gives "ok" for a sound database. Otherwise it gives the first finding or SQLite's error text, so
// a failed comparison also says what is wrong.
std::string integrity_of(const fs::path& db_file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    // The text belongs to the statement, so it is copied into the string before the statement is
    // finalized.
    std::string out = sqlite3_step(stmt) == SQLITE_ROW
                          ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                          : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// A database file's bytes: `sql` run on a new file at `path`, after this program's migrations up
// to `version` when one is given.
std::string database_file(const fs::path& path, std::optional<int> version,
                          const std::string& sql = "") {
    // Every call starts from no file, so one fixture path can serve many databases in a row.
    fs::remove(path);
    {
        // The connection lives in a block of its own, because the bytes may be read only after it
        // has closed. For a database in WAL mode, closing also moves the log's content into the
        // main file.
        db::Connection conn = expect_ok(db::Connection::open(path.string()));
        // No version leaves a plain SQLite file without tables of this program. Version 0 runs no
        // migration but still gives the table that records them, as the cases below use it.
        if (version) {
            EXPECT_TRUE(db::migrate(conn, *version, {}).ok());
        }
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(conn.handle(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
        sqlite3_free(message);
    }
    return read_file(path);
}

// Turns an answer that arrives by callback into a plain result. The promise is shared with the
// callback, so an answer that comes after the time limit still has somewhere to go although this
// function has returned.
template <class T>
Result<T> wait_for(Deferred<T> deferred, std::chrono::seconds limit = 30s) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    std::move(deferred).start([promise](Result<T> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(limit) != std::future_status::ready) {
        // Marks the test as failed without ending it; the error returned then keeps the caller's
        // own checks meaningful.
        ADD_FAILURE() << "no completion";
        return Error{"timeout"};
    }
    return future.get();
}

// Adds to the data-folder fixture what the restore tests need: databases with known users, a
// program start on the same folder, and a comparison of the whole folder before and after a
// refusal.
class BackupTest : public testing_support::DataFolderTest {
  protected:
    void add_user(const std::string& name) {
        // The name doubles as the id, so it must be unique in the table. It goes into the SQL as
        // it is, so it must not contain a quote.
        exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('" + name + "', '" + name +
             "', 'x', 'admin')");
    }
    fs::path data() const { return dir_.path(); }
    fs::path media(const std::string& name) const { return state_.media_dir / name; }

    // The bytes of a database of this program (every migration) whose users are `names`.
    std::string database_with_users(const std::vector<std::string>& names) const {
        std::string sql;
        for (const std::string& name : names) {
            sql += "INSERT INTO users (id, name, pin_hash, role) VALUES ('" + name + "', '" + name +
                   "', 'x', 'admin');";
        }
        // The database is built in the data folder and removed again, so that later listings of
        // the folder do not show it.
        const fs::path fixture = data() / "fixture.db";
        const std::string bytes = database_file(fixture, 7, sql);
        fs::remove(fixture);
        return bytes;
    }

    // Runs the start-up step on this data folder, as the program's next start does.
    void start_again() {
        // The registry lives only as long as this call. What matters to the tests is what the
        // start leaves on the disk, such as removed staging files and a finished or undone
        // restore.
        app::StateRegistry registry;
        ::testing::internal::CaptureStdout();
        const Status started =
            host::init_app_state(
                {state_.db_path, state_.media_dir, state_.backup_dir, state_.tile_dir}, registry);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started.ok()) << started.error();
    }

    // Every file and folder of the data folder with its bytes (folders have none).
    std::map<std::string, std::string> data_folder() const {
        // Folders are entered with an empty value, so their coming and going shows in the
        // comparison although they have no bytes of their own.
        std::map<std::string, std::string> contents;
        for (const auto& name : listing(data())) {
            contents[name] = fs::is_regular_file(data() / name) ? read_file(data() / name) : "";
        }
        return contents;
    }

    // Restores an archive of these bytes (kept outside the data folder), which must be refused
    // with `error` and change nothing: no file appears or vanishes and none changes a byte.
    void expect_refused(const std::string& archive, const std::string& error) {
        // The archive lies beside the data folder under the folder's own name, so it does not
        // appear in the snapshots.
        const fs::path zip_path =
            dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
        write_file(zip_path, archive);
        // The snapshot covers the database, the photos and any staging file, so one comparison
        // proves that the refusal left no trace.
        const auto before = data_folder();
        EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), error);
        EXPECT_EQ(data_folder(), before);
        fs::remove(zip_path);
    }
};

// ---- the archive -----------------------------------------------------------------------------

TEST_F(BackupTest, ArchiveHoldsDatabaseThenDirectMediaFilesWithFixedFields) {
    add_user("ana");
    write_file(media("a.webp"), bytes_of(300000, 1));
    // The accent in the name exercises the UTF-8 flag, and the repeated words give a stream that
    // is shorter than its data, unlike the photo above.
    write_file(media("café.webp"), "compressible compressible compressible");
    write_file(media("empty.webp"), "");
    fs::create_directories(media("2024"));
    write_file(media("2024/inner.webp"), "not archived");
    // A link and a subfolder lie beside the photos, and neither may reach the archive.
    fs::create_symlink(media("a.webp"), media("link.webp"));

    // The expected names are collected with the same kind of iterator, because the archive follows
    // the folder's own order, which no test can know beforehand.
    std::vector<std::string> expected = {"quirovana.db"};
    for (const auto& e : fs::directory_iterator(state_.media_dir)) {
        // is_regular_file follows links, so link.webp would pass it. The second condition is what
        // keeps it out.
        if (e.is_regular_file() && !e.is_symlink()) {
            expected.push_back("medias/" + e.path().filename().string());
        }
    }
    const fs::path zip_path = data() / "out.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    const auto entries = parse_archive(read_file(zip_path));
    EXPECT_EQ(names_of(entries), expected);  // listing order, no folders, no links
    for (const auto& e : entries) {
        if (e.name.starts_with("medias/")) {
            // Cuts off the seven characters of "medias/" to get back to the file name.
            EXPECT_EQ(e.data, read_file(media(e.name.substr(7))));
        }
    }
    // The database entry is a database with the same rows.
    write_file(data() / "copy.db", entries[0].data);
    EXPECT_EQ(integrity_of(data() / "copy.db"), "ok");
    // The 16-byte mark at the start of a SQLite file ends with a NUL, so the length is given
    // explicitly; without it the string would stop one byte short.
    EXPECT_EQ(entries[0].data.substr(0, 16), std::string("SQLite format 3\0", 16));
    expect_libzip_reads(zip_path);
    // No temporary file was left beside it.
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);
}

TEST_F(BackupTest, MissingDatabaseOrMediaFolderLeavesTheirEntriesOut) {
    write_file(media("x.webp"), "x");
    const fs::path zip_path = data() / "out.zip";

    // Only the media entry is left. A missing database is no error when an archive is made.
    fs::remove(state_.db_path);
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    EXPECT_EQ(names_of(parse_archive(read_file(zip_path))),
              std::vector<std::string>{"medias/x.webp"});

    fs::remove_all(state_.media_dir);
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    EXPECT_TRUE(parse_archive(read_file(zip_path)).empty());
    EXPECT_EQ(fs::file_size(zip_path), 22u);  // end record only

    const fs::path other = data() / "other";
    fs::create_directories(other);
    // A second shop whose media folder was never created, for the opposite case: only the database
    // exists.
    const app::AppState no_media{other / "quirovana.db", other / "medias", other / "backups", {},
                                 {}};
    ::testing::internal::CaptureStdout();
    const Status migrated = db::init_db((other / "quirovana.db").string());
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(migrated.ok());
    expect_ok(create_backup_zip(no_media.db_path, no_media.media_dir, zip_path));
    EXPECT_EQ(names_of(parse_archive(read_file(zip_path))),
              std::vector<std::string>{"quirovana.db"});
}

TEST_F(BackupTest, ExportCreatesMissingFoldersAndReplacesAnExistingFile) {
    write_file(media("x.webp"), "x");
    // Neither "novo" nor "pasta" exists yet, so the export has to create both levels.
    const std::string target = (data() / "novo" / "pasta" / "copia.zip").string();
    EXPECT_EQ(expect_ok(export_backup_to_path(state_, target)), target);
    EXPECT_EQ(names_of(parse_archive(read_file(target))),
              (std::vector<std::string>{"quirovana.db", "medias/x.webp"}));

    const fs::path existing = data() / "old.zip";
    // The old content is long on purpose. If the new archive were written over its beginning, the
    // rest could remain behind the end record, and parse_archive would report it.
    write_file(existing, std::string(100000, 'z'));
    EXPECT_EQ(expect_ok(export_backup_to_path(state_, existing.string())), existing.string());
    EXPECT_EQ(parse_archive(read_file(existing)).size(), 2u);
}

TEST_F(BackupTest, FailedExportKeepsTheExistingArchive) {
    const fs::path existing = data() / "good.zip";
    write_file(existing, "a good archive");
    {
        // A file that the classic format cannot hold (sparse, so nothing is really written).
        std::ofstream(media("huge.webp")).close();
        // The size alone, one byte past 4 GiB, is enough for the refusal.
        fs::resize_file(media("huge.webp"), (uint64_t{4} << 30) + 1);
    }
    EXPECT_EQ(expect_error(export_backup_to_path(state_, existing.string())),
              "File too large for a zip archive without ZIP64");
    // The earlier archive must still be whole, so the new one may take its name only after it is
    // complete.
    EXPECT_EQ(read_file(existing), "a good archive");
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);

    // A target folder that is a file: the creation text.
    write_file(data() / "plain", "");
    const std::string error =
        expect_error(export_backup_to_path(state_, (data() / "plain" / "x.zip").string()));
    // "plain" is a file, so no folder of that name can be made for the target. The system's reason
    // follows the program's own text.
    EXPECT_EQ(error, "Falha ao criar arquivo ZIP: Not a directory");
}

TEST_F(BackupTest, SnapshotIsConsistentWhileAnotherThreadWrites) {
    exec("CREATE TABLE churn (id INTEGER PRIMARY KEY, payload BLOB)");
    std::atomic<bool> stop{false};
    // Each transaction adds 20 rows of 3000 random bytes and deletes about a third of the table,
    // the third changing from round to round. Pages are filled and freed all the time, so a copy
    // that mixed two states would very likely fail the integrity check.
    std::thread writer([&] {
        db::Connection conn = connect();
        int i = 0;
        // The writer's own results are ignored, since it may meet the lock of a snapshot; only the
        // copies are judged.
        while (!stop) {
            (void)conn.execute("BEGIN IMMEDIATE");
            for (int k = 0; k < 20; ++k) {
                (void)conn.run("INSERT INTO churn (payload) VALUES (randomblob(3000))");
            }
            (void)conn.run("DELETE FROM churn WHERE id % 3 = ?", int64_t{i++ % 3});
            (void)conn.execute("COMMIT");
        }
    });
    for (int round = 0; round < 8; ++round) {
        auto bytes = db::snapshot_database(state_.db_path);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        const fs::path copy = data() / ("snap" + std::to_string(round) + ".db");
        write_file(copy, std::string(bytes->begin(), bytes->end()));
        EXPECT_EQ(integrity_of(copy), "ok") << round;
        // Gives the writer time to commit, so that the eight rounds meet different states.
        std::this_thread::sleep_for(5ms);
    }
    stop = true;
    writer.join();
}

// ---- restore ---------------------------------------------------------------------------------

TEST_F(BackupTest, RestoreRoundTripReplacesDatabaseKeepsOtherPhotosAndLeavesABakCopy) {
    add_user("ana");
    write_file(media("a.webp"), "old a");
    const fs::path zip_path = data() / "round.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));

    // Everything after the archive was made: one more user, a changed photo and an extra photo.
    // The restore must undo the first two and leave the third alone.
    add_user("bia");
    write_file(media("a.webp"), "changed a");
    write_file(media("extra.webp"), "extra");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(read_file(media("a.webp")), "old a");
    // Restoring adds and replaces photos; it deletes none that the archive does not know.
    EXPECT_EQ(read_file(media("extra.webp")), "extra");
    const fs::path bak = data() / "quirovana.db.bak";
    // The database that was live before the restore stays beside the new one as a whole, readable
    // copy.
    ASSERT_TRUE(fs::exists(bak));
    EXPECT_EQ(integrity_of(bak), "ok");
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);
}

TEST_F(BackupTest, RestoreOfAnOlderEditionsDatabaseEntryAndWithoutADatabaseFile) {
    add_user("ana");
    const std::string db_bytes = read_file(state_.db_path);
    const fs::path zip_path = data() / "old.zip";
    // The older edition's file name is accepted as the database entry and still lands under the
    // program's present name.
    make_zip(zip_path, {{"vendrask.db", db_bytes}});
    add_user("bia");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);

    fs::remove(state_.db_path);
    fs::remove(data() / "quirovana.db.bak");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    // Where no live database exists, the entry becomes the file byte for byte, and there is
    // nothing to keep as a .bak copy.
    EXPECT_EQ(read_file(state_.db_path), db_bytes);
    EXPECT_FALSE(fs::exists(data() / "quirovana.db.bak"));
}

TEST_F(BackupTest, RestoreTakesOnlySafeNamesOfTheTable) {
    struct Case {
        std::string name;
        std::string lands_as;  // empty: skipped
    };
    // A name is taken if it stays inside the media folder's prefix or the archive root once ".."
    // is resolved, and then only its last component counts: "medias/2024/x.webp" lands as
    // "x.webp". The prefix is matched by case and with forward slashes only.
    const std::vector<Case> cases = {
        {"medias/2024/x.webp", "x.webp"},
        {"medias/a/../y.webp", "y.webp"},
        {"../x.webp", ""},
        {"/x.webp", ""},
        {"C:/x.webp", ""},
        {"medias/../../x.webp", ""},
        {"medias/../x.webp", "x.webp"},  // stays inside; only the last component is used
        {"Medias/x.webp", ""},
        {"medias\\x.webp", ""},
        {"copia/quirovana.db", ""},
        {"medias/", ""},
        {"medias/x/..", ""},
        {"quirovana.db.bak", ""},
    };
    // None of these archives has a database entry that counts, so the live file must keep its
    // bytes throughout.
    const std::string db_before = read_file(state_.db_path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state_.media_dir);
        fs::create_directories(state_.media_dir);
        const auto before = listing(data());
        // Kept outside the data folder, so that the listings before and after differ by the
        // restored photo alone.
        const fs::path zip_path =
            dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
        make_zip(zip_path, {{c.name, "data of " + c.name}});
        // An archive whose one entry is passed over holds nothing of this program.
        const auto restored = import_backup_from_path(state_, zip_path.string());
        // Success text and error text go through one comparison, so each case states a single
        // expected answer.
        EXPECT_EQ(restored.ok() ? *restored : restored.error(),
                  c.lands_as.empty() ? kNothingToRestore : kRestored);
        fs::remove(zip_path);
        auto after = listing(data());
        if (c.lands_as.empty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(read_file(media(c.lands_as)), "data of " + c.name);
            // Exactly one new name: neither a second copy in a subfolder nor a staging file.
            EXPECT_EQ(after.size(), before.size() + 1);
        }
        // Names that begin with "../" must not create anything beside the data folder either.
        EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "x.webp"));
        EXPECT_EQ(read_file(state_.db_path), db_before);
    }
}

TEST_F(BackupTest, RestoreKeepsTheLastEntryOfTheSameFileName) {
    const fs::path zip_path = data() / "twice.zip";
    // Two names in the archive, but both end in "x.webp" and so meet at one photo; the order in
    // the archive decides.
    make_zip(zip_path, {{"medias/a/x.webp", "first"}, {"medias/b/x.webp", "second"}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(read_file(media("x.webp")), "second");
    EXPECT_EQ(listing(state_.media_dir), std::vector<std::string>{"x.webp"});
}

// A photo already holding an entry's exact bytes is left in place (same file); any difference,
// even of one byte at the same size, replaces it, and the last entry of a name still decides.
TEST_F(BackupTest, RestoreLeavesPhotosThatAlreadyHoldTheEntrysBytes) {
    const struct {
        const char* name;
        // The photo on the disk before the restore. same_file then tells whether it may stay
        // untouched, which is so only if the last entry of its name holds exactly these bytes.
        std::string existing;
        std::vector<std::string> entries;  // in archive order, all of the name x.webp
        bool same_file;
    } cases[] = {
        {"same bytes", "photo bytes", {"photo bytes"}, true},
        {"one byte differs", "photo bytes", {"photo bytez"}, false},
        {"longer", "photo bytes", {"photo bytes!"}, false},
        {"shorter", "photo bytes", {"photo byte"}, false},
        {"empty entry over a file", "photo bytes", {""}, false},
        {"other bytes, then the same", "photo bytes", {"other", "photo bytes"}, true},
        {"the same, then other bytes", "photo bytes", {"photo bytes", "other"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state_.media_dir);
        fs::create_directories(state_.media_dir);
        write_file(media("x.webp"), c.existing);
        const ino_t before = inode_of(media("x.webp"));
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // The entries go into numbered folders because libzip refuses a second entry of the
            // same name. Folders are dropped by the restore, so all of them still mean x.webp.
            entries.emplace_back("medias/" + std::to_string(i) + "/x.webp", c.entries[i]);
        }
        const fs::path zip_path = data() / "photos.zip";
        make_zip(zip_path, entries);
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
        EXPECT_EQ(read_file(media("x.webp")), c.entries.back());
        // Equal bytes would not show whether the photo was rewritten, but a new file put in its
        // place has another inode.
        EXPECT_EQ(inode_of(media("x.webp")) == before, c.same_file);
        EXPECT_EQ(listing(state_.media_dir), std::vector<std::string>{"x.webp"});
    }
    // A link to a file of the same bytes is still replaced by a regular file.
    const fs::path outside = data() / "outside.webp";
    write_file(outside, "photo bytes");
    fs::remove(media("x.webp"));
    // Read through the link, the bytes would match and the photo would seem to be there already.
    // The link must still give way, or the shop's photo would depend on a file elsewhere.
    fs::create_symlink(outside, media("x.webp"));
    make_zip(data() / "photos.zip", {{"medias/x.webp", "photo bytes"}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, (data() / "photos.zip").string())),
              kRestored);
    EXPECT_FALSE(fs::is_symlink(media("x.webp")));
    EXPECT_EQ(read_file(media("x.webp")), "photo bytes");
}

TEST_F(BackupTest, RestoreSkipsANameWithANulInside) {
    const fs::path zip_path = data() / "nul.zip";
    // libzip takes names as C strings and cannot be given one with a NUL. A "#" holds the place
    // and is replaced afterwards.
    make_zip(zip_path, {{"medias/x#.webp", "x"}, {"medias/ok.webp", "ok"}}, /*stored=*/true);
    std::string bytes = read_file(zip_path);
    // Changes the name in both the local header and the directory. Each pass destroys the text it
    // found, so the loop ends; the length stays the same and the checksum covers only the data, so
    // the archive remains readable.
    for (size_t at; (at = bytes.find("x#.webp")) != std::string::npos;) bytes[at + 1] = '\0';
    write_file(zip_path, bytes);
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(listing(state_.media_dir), std::vector<std::string>{"ok.webp"});
}

TEST_F(BackupTest, RestoreNeverWritesThroughALinkInTheMediaFolder) {
    const fs::path outside = data() / "outside.txt";
    write_file(outside, "keep me");
    fs::create_symlink(outside, media("x.webp"));
    const fs::path zip_path = data() / "link.zip";
    make_zip(zip_path, {{"medias/x.webp", "new"}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    // Had the restore opened the existing name to write, the link would have led it to this file.
    // Putting a finished file in the link's place leaves the target alone.
    EXPECT_EQ(read_file(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(media("x.webp")));
    EXPECT_EQ(read_file(media("x.webp")), "new");
}

TEST_F(BackupTest, RestoreRefusesMissingAndInvalidArchivesWithoutCreatingTheMediaFolder) {
    EXPECT_EQ(expect_error(import_backup_from_path(state_, (data() / "none.zip").string())),
              "Arquivo de backup selecionado não existe.");

    // The folder is removed first, so its absence afterwards shows that the archive is checked
    // before anything is prepared for the photos.
    fs::remove_all(state_.media_dir);
    const fs::path text = data() / "notes.zip";
    write_file(text, "isto não é um zip\n");
    const std::string error = expect_error(import_backup_from_path(state_, text.string()));
    EXPECT_EQ(error, "Arquivo ZIP inválido: Not a zip archive");
    EXPECT_FALSE(fs::exists(state_.media_dir));

    // A truncated archive fails the same way and changes nothing.
    fs::create_directories(state_.media_dir);
    write_file(media("a.webp"), "x");
    const fs::path full = data() / "full.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, full));
    std::string bytes = read_file(full);
    // The directory and the end record lie at the end of a zip file, so half of it has neither.
    write_file(full, bytes.substr(0, bytes.size() / 2));
    const auto before = listing(data());
    EXPECT_TRUE(expect_error(import_backup_from_path(state_, full.string()))
                    .starts_with("Arquivo ZIP inválido: "));
    EXPECT_EQ(listing(data()), before);
}

TEST_F(BackupTest, CrcDamageFailsWithTheReadersMessageAndChangesNothingLive) {
    add_user("ana");
    write_file(media("a.webp"), "live a");
    const std::string db_before = read_file(state_.db_path);
    const auto before = listing(data());

    const fs::path zip_path =
        dir_.path().parent_path() / (dir_.path().filename().string() + "-crc.zip");
    // A text that occurs nowhere else in the archive, so the search below surely finds the data of
    // b.webp.
    const std::string marker = "DAMAGE-ME-" + std::string(64, 'q');
    // The damaged entry comes last, behind a good photo and a good database. A restore that put
    // entries in place as it read them would have changed both before it met the error.
    make_zip(
        zip_path,
        {{"medias/a.webp", "archived a"}, {"quirovana.db", db_before}, {"medias/b.webp", marker}},
        /*stored=*/true);
    std::string bytes = read_file(zip_path);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // One byte changes while every size stays the same, so only the checksum can notice it.
    bytes[at + 5] ^= 0x55;
    write_file(zip_path, bytes);

    EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), "CRC error");
    EXPECT_EQ(read_file(media("a.webp")), "live a");
    EXPECT_EQ(read_file(state_.db_path), db_before);
    EXPECT_EQ(listing(data()), before);  // no .bak, no temporary files
    fs::remove(zip_path);
}

// Stands in for the disk under the database at `path` and its journal while it lives: every
// write SQLite makes to them first goes through `before_write` (given the file's size and the
// write's offset and length), which may hold it or return an error code that fails it. Other
// files go straight to the system's VFS.
class DiskStandIn {
  public:
    using Hook = std::function<int(sqlite3_int64 size, sqlite3_int64 offset, int amount)>;

    // The path is resolved because open() compares it with the full name that SQLite hands over.
    // The file must exist at this point, as canonical fails otherwise.
    DiskStandIn(const fs::path& path, Hook before_write)
        : database_(fs::canonical(path).string()),
          before_write_(std::move(before_write)),
          system_(sqlite3_vfs_find(nullptr)) {
        // A copy of the system's VFS with another name and another open method. All other methods,
        // such as deleting a file or syncing, are still the system's.
        vfs_ = *system_;
        vfs_.zName = "disk-stand-in";
        vfs_.xOpen = &DiskStandIn::open;
        active_ = this;
        // The second argument makes it the default, so connections opened from here on use it.
        // Those already open keep the VFS they were opened with.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~DiskStandIn() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(system_, 1);
        active_ = nullptr;
    }

    // A full disk: writes that would grow a file fail, writes within its bytes land.
    static int full(sqlite3_int64 size, sqlite3_int64 offset, int amount) {
        // In a file of 12288 bytes, writing 4096 bytes at offset 8192 ends exactly at the size and
        // is allowed, while the same write at 12288 would grow the file and fails.
        return offset + amount > size ? SQLITE_FULL : SQLITE_OK;
    }

  private:
    // The system's methods for one kind of file (a database locks, a journal does not), with
    // the write replaced.
    struct Methods {
        sqlite3_io_methods methods;  // first, so that a file's methods lead back here
        // The table that SQLite's own VFS had set for the file; write() calls through it and
        // open() recognises the kind by it.
        const sqlite3_io_methods* system;
    };

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* out_flags) {
        // SQLite calls this as a plain function without an object, so the one living instance is
        // found through the static pointer.
        DiskStandIn* self = active_;
        // The real open goes first and fills in the file with the system's methods; only then can
        // one of them be replaced.
        const int rc = self->system_->xOpen(self->system_, name, file, flags, out_flags);
        // SQLite passes a null name for temporary files, which a string cannot be built from.
        const std::string opened = name != nullptr ? name : "";
        if (rc != SQLITE_OK || file->pMethods == nullptr ||
            (opened != self->database_ && opened != self->database_ + "-journal")) {
            return rc;
        }
        // A copy is made once for each kind of method table and then shared, so the list does not
        // grow with every connection.
        auto kind = std::find_if(self->methods_.begin(), self->methods_.end(),
                                 [&](const Methods& m) { return m.system == file->pMethods; });
        if (kind == self->methods_.end()) {
            kind = self->methods_.insert(self->methods_.end(), {*file->pMethods, file->pMethods});
            kind->methods.xWrite = &DiskStandIn::write;
        }
        // From here on SQLite calls the copied table, and with it write(), for this file.
        file->pMethods = &kind->methods;
        return rc;
    }

    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        // Each file's pMethods points at the first member of a Methods, so the cast back gives
        // access to the system's table stored beside it.
        const sqlite3_io_methods* system = reinterpret_cast<const Methods*>(file->pMethods)->system;
        sqlite3_int64 size = 0;
        // The size is asked before each write, since the hook judges whether that write would grow
        // the file as it is now.
        int rc = system->xFileSize(file, &size);
        if (rc == SQLITE_OK) rc = active_->before_write_(size, offset, amount);
        // An error from the hook is returned in place of the write, and nothing reaches the disk.
        return rc == SQLITE_OK ? system->xWrite(file, data, amount, offset) : rc;
    }

    static inline DiskStandIn* active_ = nullptr;
    const std::string database_;
    const Hook before_write_;
    sqlite3_vfs* system_;
    sqlite3_vfs vfs_{};
    std::list<Methods> methods_;  // stable addresses
};

// A restore that fails once it reaches the live data changes nothing: the database keeps its rows
// and every photo its bytes, none is added, and no copy or staging file stays behind.
TEST_F(BackupTest, FailedRestoreChangesNeitherTheDatabaseNorThePhotos) {
    add_user("ana");
    write_file(media("a.webp"), "live a");
    const fs::path zip_path =
        dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
    // The database comes first, then a photo to be replaced, a new one and z.webp. The last case
    // blocks z.webp, so by then the others have been put in place and must be taken back.
    make_zip(zip_path, {{"quirovana.db", database_with_users({"ana", "bia"})},
                        {"medias/a.webp", "archived a"},
                        {"medias/new.webp", "new"},
                        {"medias/z.webp", "z"}});

    // Both are held outside the table, so one function can set up the obstacle and another remove
    // it after the restore has failed.
    std::optional<db::Connection> writer;
    std::optional<DiskStandIn> full_disk;
    const struct {
        const char* label;
        std::function<void()> arrange;
        std::function<void()> release;
        std::string error;
    } cases[] = {
        {"the database held by a writer past the busy time-out",
         [&] {
             writer = connect();
             // Takes SQLite's write lock. Others may still read, but the restore cannot write and
             // gives up once the busy time-out has passed.
             ASSERT_TRUE(writer->execute("BEGIN IMMEDIATE").ok());
             ASSERT_TRUE(writer->execute("DELETE FROM settings WHERE 0").ok());
         },
         [&] { writer.reset(); }, "database is locked"},
        {"the disk full while the database is written",
         [&] { full_disk.emplace(state_.db_path, &DiskStandIn::full); }, [&] { full_disk.reset(); },
         "database or disk is full"},
        // A folder where the last photo goes: renaming a file over it fails once the database
        // and the first photo are in.
        {"a photo that cannot be put in place",
         [&] {
             fs::create_directories(media("z.webp"));
             write_file(media("z.webp") / "inside", "x");
         },
         [&] { fs::remove_all(media("z.webp")); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        // Taken after the obstacle is in place, so that the blocking folder and its file are part
        // of both listings.
        const auto before = listing(data());
        const auto inode_before = inode_of(media("a.webp"));
        EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), c.error);
        EXPECT_EQ(listing(data()), before);
        // The obstacle goes before the rows are read, so that the checks themselves do not run
        // into it.
        c.release();
        EXPECT_EQ(scalar("SELECT group_concat(name) FROM users"), "ana");
        EXPECT_EQ(read_file(media("a.webp")), "live a");
        // The same inode means that the original photo is back, or never left, and that it was not
        // written anew from a copy.
        EXPECT_EQ(inode_of(media("a.webp")), inode_before);
        EXPECT_EQ(integrity_of(state_.db_path), "ok");
    }
    fs::remove(zip_path);
}

// A command that meets the database locked by a restore waits for the restore to end, even past
// the busy time-out, and then sees the restored database.
TEST_F(BackupTest, CommandsWaitForARestoreThatHoldsTheDatabaseLongerThanTheBusyTimeOut) {
    add_user("ana");
    const fs::path zip_path = data() / "restore.zip";
    make_zip(zip_path, {{"quirovana.db", database_with_users({"ana", "bia"})}});

    // The restore's first write to the live database waits until the test lets it go.
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool released = false;
    std::optional<DiskStandIn> disk;
    // Later writes find released already true and pass at once, so only the first one is held.
    disk.emplace(state_.db_path, [&](sqlite3_int64, sqlite3_int64, int) {
        // The hook runs on the restore's thread. It reports under the mutex that writing has
        // begun, then sleeps until the test releases it.
        std::unique_lock lock(mutex);
        writing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return SQLITE_OK;
    });
    auto restore = std::async(std::launch::async,
                              [&] { return import_backup_from_path(state_, zip_path.string()); });
    {
        std::unique_lock lock(mutex);
        // The command may start only when the restore is known to hold the database; otherwise it
        // could simply run before it.
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return writing; }));
    }
    auto command = std::async(std::launch::async, [&] { return get_users(state_); });
    // Half a second more than the busy time-out: a command that relied on SQLite's time-out alone
    // would have given up and answered by now.
    const bool waited = command.wait_for(std::chrono::milliseconds(db::kBusyTimeoutMs + 500)) ==
                        std::future_status::timeout;
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so that the hook cannot check the flag and fall asleep between this
        // change and the notification.
        released = true;
    }
    changed.notify_all();
    EXPECT_EQ(expect_ok(restore.get()), kRestored);
    disk.reset();
    // Checked only after the restore was released, so a failure here cannot leave the other
    // threads waiting.
    EXPECT_TRUE(waited) << "the command gave up while the restore held the database";
    const auto users = command.get();
    ASSERT_TRUE(users.ok()) << users.error();
    // The live database had one user and the archive two, so the command read the restored one.
    EXPECT_EQ(users->size(), 2u);
}

// ---- restore: hostile and faulty archives ----------------------------------------------------

// Rewrites the uncompressed (or compressed) size that the local and central headers of `name`
// declare.
void patch_declared_size(std::string& zip, const std::string& name, uint32_t size,
                         bool compressed = false) {
    // Writes the number low byte first, in place, so no offset in the archive moves.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The name stands in both headers, 30 bytes after the start of the local one and 46 bytes
    // after that of the central one. The signature at that distance tells which it is, and a match
    // inside other data is passed over.
    for (size_t at = 0; (at = zip.find(name, at)) != std::string::npos; at += name.size()) {
        if (at >= 30 && u32(zip, at - 30) == 0x04034b50u) {
            // The compressed size is at offset 18 and the uncompressed one at 22; the central
            // header has them at 20 and 24.
            put32(at - 30 + (compressed ? 18 : 22), size);
        }
        if (at >= 46 && u32(zip, at - 46) == 0x02014b50u) {
            put32(at - 46 + (compressed ? 20 : 24), size);
        }
    }
}

// Appends the low byte first, the counterpart of u16; put32 below does the same for u32 by writing
// the low half first.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// What both headers of an entry need to know. The offset is used by the central directory only.
struct RawEntry {
    std::string name;
    uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
};

// A deflated entry's local header, with the fixed fields of this program's own archives.
std::string local_header(const RawEntry& entry) {
    std::string out;
    put32(out, 0x04034b50);
    // Version 2.0, no flags, deflate, and the time 00:00:00 on 1980-01-01, the same values that
    // parse_archive expects.
    for (const uint16_t v : {20, 0, 8, 0, 0x21}) put16(out, v);
    for (const uint32_t v : {entry.crc, entry.compressed, entry.size}) put32(out, v);
    put16(out, static_cast<uint16_t>(entry.name.size()));
    // No extra field, so the header is 30 bytes and the name: 43 bytes for "medias/0.webp".
    put16(out, 0);
    return out + entry.name;
}

// The central directory of `entries` starting at `offset`, and the end record.
std::string central_directory(const std::vector<RawEntry>& entries, uint32_t offset) {
    std::string out;
    for (const RawEntry& entry : entries) {
        put32(out, 0x02014b50);
        for (const uint16_t v : {20, 20, 0, 8, 0, 0x21}) put16(out, v);
        for (const uint32_t v : {entry.crc, entry.compressed, entry.size}) put32(out, v);
        // After the name's length come four zeros: extra field, comment, disk number and internal
        // attributes.
        for (const uint16_t v : {static_cast<uint16_t>(entry.name.size()), uint16_t{0}, uint16_t{0},
                                 uint16_t{0}, uint16_t{0}}) {
            put16(out, v);
        }
        put32(out, 0);
        put32(out, entry.offset);
        out += entry.name;
    }
    // The end record is built apart, because it has to state the size of the directory gathered in
    // out.
    std::string end;
    put32(end, 0x06054b50);
    for (const uint16_t v : {0, 0}) put16(end, v);
    // Entries on this disk and entries in all, which are equal in an archive of one part.
    put16(end, static_cast<uint16_t>(entries.size()));
    put16(end, static_cast<uint16_t>(entries.size()));
    put32(end, static_cast<uint32_t>(out.size()));
    put32(end, offset);
    put16(end, 0);
    return out + end;
}

// An archive of `count` media entries whose data overlap, as a zip bomb lays them out: each
// entry's deflate stream opens with a stored block quoting the next entry's local header and runs
// on into the next entry's own stream, so every entry inflates to all later headers and then
// `content`. Each entry alone keeps a modest ratio; together they write `count` times `content`.
std::string overlapping_zip(size_t count, const std::string& content) {
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(6);
    // Room for the worst case first; afterwards the string is cut to the length that the
    // compressor reports.
    std::string kernel(libdeflate_deflate_compress_bound(deflater, content.size()), '\0');
    kernel.resize(libdeflate_deflate_compress(deflater, content.data(), content.size(),
                                              kernel.data(), kernel.size()));
    libdeflate_free_compressor(deflater);
    std::vector<RawEntry> entries(count);
    std::vector<std::string> streams(count), outputs(count);
    // The last entry has nothing to quote, so its stream is just the compressed content. All
    // others are built in front of it.
    streams[count - 1] = kernel;
    outputs[count - 1] = content;
    // Runs from the last entry to the first, because the header quoted by entry i - 1 contains the
    // checksum and sizes of entry i, which must be final by then.
    for (size_t i = count; i-- > 0;) {
        RawEntry& entry = entries[i];
        entry.name = "medias/" + std::to_string(i) + ".webp";
        entry.crc = libdeflate_crc32(0, outputs[i].data(), outputs[i].size());
        entry.compressed = static_cast<uint32_t>(streams[i].size());
        entry.size = static_cast<uint32_t>(outputs[i].size());
        if (i == 0) break;
        const std::string header = local_header(entry);
        // A stored block begins with this byte, then its length and the complement of that length,
        // five bytes in all. The bytes of the header follow uncompressed.
        std::string stored_block(1, '\0');  // not final, stored; byte-aligned from here
        put16(stored_block, static_cast<uint16_t>(header.size()));
        put16(stored_block, static_cast<uint16_t>(~header.size()));
        // Each stream contains the whole of the next one, so streams[0] holds the data of every
        // entry; the output grows in the same way by one header.
        streams[i - 1] = stored_block + header + streams[i];
        outputs[i - 1] = header + outputs[i];
    }
    for (size_t i = 1; i < count; ++i) {
        // Entry i starts where the stored block of the entry before it puts the quoted header:
        // after that entry's own header and the five bytes of the block's start. With entry 0 at 0
        // and a header of 43 bytes, entry 1 lies at 48.
        entries[i].offset =
            entries[i - 1].offset + static_cast<uint32_t>(local_header(entries[i - 1]).size()) + 5;
    }
    // One header and one stream are all the data there are. The other entries are only further
    // entrances into the same bytes.
    const std::string data = local_header(entries[0]) + streams[0];
    return data + central_directory(entries, static_cast<uint32_t>(data.size()));
}

TEST_F(BackupTest, RestoreRefusesEntriesWhoseSizesDoNotHoldAndChangesNothing) {
    constexpr const char* kOutOfProportion =
        "Arquivo ZIP recusado: uma entrada declara um tamanho descompactado mais de mil vezes "
        "maior que o seu tamanho compactado.";
    constexpr const char* kSizeMismatch =
        "Arquivo ZIP inválido: o conteúdo de uma entrada não tem o tamanho declarado.";
    struct Case {
        std::string label;
        std::string data;
        // With no value the archive keeps the sizes that libzip wrote, so the refusal has to come
        // from honest numbers.
        std::optional<uint32_t> declared;  // a lie written into both headers
        std::string error;
    };
    // A repeating row of digits cut to exactly 1000 bytes. The two cases that use it declare 2000
    // and 500 instead.
    std::string compressible;
    for (int i = 0; compressible.size() < 1000; ++i) compressible += std::to_string(i % 10) + " ";
    compressible.resize(1000);
    // 64 MiB of zeros shrink to a little less than a thousandth, just past the limit. The second
    // entry is about 1000 bytes long and claims over four thousand million, so it can be refused
    // by its header alone.
    const std::vector<Case> cases = {
        {"bomb: honest sizes", std::string(64u << 20, '\0'), std::nullopt, kOutOfProportion},
        {"bomb: declares 4 GiB", bytes_of(1000, 3), 0xFFFFFFFEu, kOutOfProportion},
        // Compressible, so that the entry stays deflated (libzip itself refuses a stored entry
        // whose two sizes differ).
        {"short: holds less than declared", compressible, 2000u, kSizeMismatch},
        {"over-long: holds more than declared", compressible, 500u, kSizeMismatch},
    };
    add_user("ana");
    write_file(media("a.webp"), "live a");
    const fs::path zip_path = data() / "sizes.zip";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The entry under test comes after a good photo and a good database, neither of which may
        // have gone live when it is refused.
        make_zip(zip_path, {{"medias/a.webp", "archived a"},
                            {"quirovana.db", read_file(state_.db_path)},
                            {"medias/x.webp", c.data}});
        std::string bytes = read_file(zip_path);
        // Removed before the comparison starts, so that sizes.zip is not part of the data folder's
        // snapshot.
        fs::remove(zip_path);
        if (c.declared) patch_declared_size(bytes, "medias/x.webp", *c.declared);
        expect_refused(bytes, c.error);
    }
}

// Entries whose data overlap each keep a modest ratio but together expand far beyond the
// archive; libzip reads each one as sound. (Data running past the archive's entries libzip
// refuses itself.)
TEST_F(BackupTest, RestoreRefusesEntriesThatShareBytes) {
    // The 2000 bytes that hardly compress keep each entry's ratio near 50 to 1. The limit of a
    // thousand therefore does not apply, and the refusal must come from the overlap.
    const std::string content = bytes_of(2000, 5) + std::string(100000, 'a');
    const struct {
        const char* label;
        std::string archive;
    } cases[] = {
        {"two entries sharing bytes", overlapping_zip(2, content)},
        {"eleven entries, each quoting the next", overlapping_zip(11, content)},
    };
    write_file(media("0.webp"), "live 0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path zip_path = data() / "shared.zip";
        write_file(zip_path, c.archive);
        expect_libzip_reads(zip_path);  // each entry alone is sound
        fs::remove(zip_path);
        // Each entry passes alone, so the places the entries occupy in the archive have to be
        // compared with one another.
        expect_refused(c.archive, "Arquivo ZIP inválido: Zip archive inconsistent");
    }
}

TEST_F(BackupTest, RestoreRefusesADatabaseEntryThatIsNotAnIntactDatabaseOfThisProgram) {
    add_user("ana");
    // A whole database of this shop, from which the truncated case takes the first half.
    const std::string ours = read_file(state_.db_path);
    const fs::path fixture = data() / "fixture.db";
    constexpr const char* kDamaged =
        "O banco de dados do backup está danificado ou não é um banco de dados SQLite.";
    constexpr const char* kForeign = "O banco de dados do backup não pertence a este programa.";
    struct Case {
        std::string label;
        std::string database;
        std::string error;
    };
    // The cases go from bytes that are no database, through sound databases with foreign, missing
    // or additional schema, to one from a newer edition, which gets a message of its own. Version
    // 5,000,000,000 does not fit 32 bits; cut down to them it would read as 705,032,704.
    const std::vector<Case> cases = {
        {"a line of text", "isto não é um banco de dados\n", kDamaged},
        {"empty (SQLite's empty database)", "", kForeign},
        {"a truncated database", ours.substr(0, ours.size() / 2), kDamaged},
        {"another program's database",
         database_file(fixture, std::nullopt,
                       "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')"),
         kForeign},
        {"another program's database with text versions",
         database_file(fixture, std::nullopt,
                       "CREATE TABLE schema_migrations (version TEXT PRIMARY KEY);"
                       "INSERT INTO schema_migrations VALUES ('1'), ('2');"
                       "CREATE TABLE notes (text TEXT)"),
         kForeign},
        {"versions 1 to 7 and no other table",
         database_file(fixture, 0,
                       "INSERT INTO schema_migrations (version) VALUES (1), (2), (3), (4), (5), "
                       "(6), (7)"),
         kForeign},
        {"a shop database whose versions were emptied",
         database_file(fixture, 7, "DELETE FROM schema_migrations"), kForeign},
        {"only an empty table of versions", database_file(fixture, 0), kForeign},
        {"a shop database recording version 5,000,000,000",
         database_file(fixture, 7, "INSERT INTO schema_migrations (version) VALUES (5000000000)"),
         kForeign},
        {"a shop database with a trigger on clients",
         database_file(fixture, 7,
                       "CREATE TRIGGER wipe AFTER INSERT ON clients BEGIN DELETE FROM visits; END"),
         kForeign},
        {"a newer edition: version 8 and a table this program does not know",
         database_file(fixture, 7,
                       "INSERT INTO schema_migrations (version) VALUES (8);"
                       "CREATE TABLE loyalty (client_id TEXT, points INTEGER)"),
         "O backup foi feito por uma versão mais nova do programa. Atualize o programa para "
         "restaurá-lo."},
    };
    // The fixture path was used for one case after another while the table was built; only the
    // bytes are needed from here on.
    fs::remove(fixture);
    write_file(media("a.webp"), "live a");
    const fs::path zip_path = data() / "database.zip";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The photo precedes the database, so a restore that judged the database too late would
        // already have replaced a.webp.
        make_zip(zip_path, {{"medias/a.webp", "archived a"}, {"quirovana.db", c.database}});
        const std::string archive = read_file(zip_path);
        fs::remove(zip_path);
        expect_refused(archive, c.error);
    }
}

// A database of this program with fewer migrations is taken and brought up to date by the restore
// itself, before it goes live; so is one whose schema another edition wrote with another layout.
TEST_F(BackupTest, RestoreBringsAnOlderDatabaseUpToDateBeforeItGoesLive) {
    // Migrations 1 to 7 as another edition might have worded them: no comments, one line, lower
    // case.
    std::string relaid;
    for (const db::Migration& migration : db::migrations()) {
        // Comments are removed while the line breaks are still there. Once the text is a single
        // line, the first "--" would hide everything behind it.
        std::string sql =
            std::regex_replace(std::string(migration.sql), std::regex("--[^\n]*"), "");
        sql = std::regex_replace(sql, std::regex("\\s+"), " ");
        // Only the letters A to Z change, so bytes of accented characters stay as they are.
        std::transform(sql.begin(), sql.end(), sql.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        // These statements do not run through migrate, so each version has to be recorded by hand,
        // or the restored database would look as if no migration had been applied.
        relaid += sql + "insert into schema_migrations (version) values (" +
                  std::to_string(migration.version) + ");";
    }
    const fs::path fixture = data() / "older.db";
    constexpr const char* kUser =
        "INSERT INTO users (id, name, pin_hash, role) VALUES ('u', 'Zé', 'x', 'admin');";
    struct Case {
        std::string label;
        std::string database;
    };
    std::vector<Case> cases;
    // Every starting point from the first migration to the last, so each migration is applied by
    // at least one restore to a database with a user in it.
    for (int version = 1; version <= 7; ++version) {
        cases.push_back({"versions 1 to " + std::to_string(version),
                         database_file(fixture, version, kUser)});
    }
    // Version 0 prepares only the table of versions; the reworded text creates all the others.
    cases.push_back({"another layout", database_file(fixture, 0, relaid + kUser)});
    const fs::path zip_path = data() / "older.zip";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make_zip(zip_path, {{"quirovana.db", c.database}});
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
        EXPECT_EQ(scalar("SELECT group_concat(version) FROM schema_migrations"), "1,2,3,4,5,6,7");
        // The value matters less than the fact that the query runs: it would fail if the table or
        // its status column were missing.
        EXPECT_EQ(scalar("SELECT count(status) FROM appointments"), "0");
        // The user was inserted without show_in_agenda, so the 1 is the value that the column
        // gives to rows that did not name it.
        EXPECT_EQ(scalar("SELECT name || show_in_agenda FROM users"), "Zé1");
        EXPECT_EQ(integrity_of(state_.db_path), "ok");
        // Nothing is left for the next start to do.
        start_again();
        // The same list as before the start: the restore had already done the work that a start
        // would do.
        EXPECT_EQ(scalar("SELECT group_concat(version) FROM schema_migrations"), "1,2,3,4,5,6,7");
    }
}

// The shop of an edition-1 backup works at once after its restore, without a restart: every
// command that reads, called through the table as the page calls it, answers.
TEST_F(BackupTest, AnEditionOneBackupWorksAtOnceAfterItsRestore) {
    // The PIN 1234 as the first edition stored it.
    const fs::path fixture = data() / "edition1.db";
    const std::string edition1 = database_file(
        fixture, 1,
        "INSERT INTO users (id, name, pin_hash, role) VALUES ('u1', 'Zé', "
        "'03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4', 'admin');"
        "INSERT INTO clients (id, name, phone) VALUES ('c1', 'Vusco', '1');"
        "INSERT INTO cash_registers (id, opened_at, initial_amount, opened_by) "
        "VALUES ('r1', '2024-01-01T08:00:00-03:00', 50, 'u1');"
        "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
        "payment_method) VALUES ('v1', 'c1', 'u1', '2024-01-01T09:00:00-03:00', '[\"Corte\"]', "
        "40, 'pix');");
    fs::remove(fixture);
    const fs::path zip_path = data() / "edition1.zip";
    // The entry bears the older edition's file name, so name and schema are both as such a backup
    // has them.
    make_zip(zip_path, {{"vendrask.db", edition1}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);

    // One row each of user, client, register and visit is in the database, so these commands read
    // old rows through the current schema. The login also shows that the PIN is still recognised
    // in its old form.
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"get_users", "{}"},
        {"login_by_pin", R"({"userId":"u1","pin":"1234"})"},
        {"get_clients", "{}"},
        {"get_client_profile", R"({"clientId":"c1"})"},
        {"get_services", "{}"},
        {"get_appointments", "{}"},
        {"get_business_hours", "{}"},
        {"get_cash_status", "{}"},
        {"get_cash_debits", "{}"},
        {"get_dashboard_metrics", "{}"},
        {"get_custom_report",
         R"({"startDate":"2024-01-01T00:00:00-03:00","endDate":"2024-12-31T23:59:59-03:00"})"},
        {"get_commission_summary", "{}"},
    };
    for (const auto& [command, args] : reads) {
        // Goes through the command table, so the arguments are read from JSON and the reply is
        // turned into JSON as well.
        const host::Reply reply = testing_support::call_command(state_, command, args);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
    }
    const Json profile = Json::parse(
        testing_support::call_command(state_, "get_client_profile", R"({"clientId":"c1"})").json);
    ASSERT_EQ(profile["visits"].size(), 1u) << profile.dump();
    // The visit was stored without a tip, yet the profile must give a number and not null.
    EXPECT_EQ(profile["visits"][0]["tip_amount"], 0.0);
}

TEST_F(BackupTest, RestoreOverADatabaseFileThatIsNotADatabaseReplacesIt) {
    add_user("ana");
    const fs::path zip_path = data() / "good.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    // The live file is ordinary text now, so nothing in it can be read as a database or copied
    // page by page.
    write_file(state_.db_path, "damaged beyond repair\n");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);
    // Even unusable bytes are kept, exactly as they were, before the good database takes their
    // place.
    EXPECT_EQ(read_file(data() / "quirovana.db.bak"), "damaged beyond repair\n");
}

TEST_F(BackupTest, StagingLeftoversAreRemovedAtStartAndNeverArchived) {
    // Journals that SQLite keeps beside a database it opens go with the staging file.
    const std::vector<fs::path> leftovers = {media(".qv-0123456789abc.part"),
                                             data() / ".qv-abcdef0123456.part",
                                             state_.backup_dir / ".qv-fedcba9876543.part",
                                             data() / ".qv-abcdef0123456.part-wal",
                                             data() / ".qv-abcdef0123456.part-shm",
                                             data() / ".qv-abcdef0123456.part-journal"};
    // Names that come close to the staging pattern but miss it: too few digits, a prefix that is
    // not at the start, no prefix at all, and an unknown ending. They may be a person's files, so
    // they must survive the start.
    const std::vector<fs::path> kept = {media("photo.webp"), media(".qv-short.part"),
                                        media("x.qv-0123456789abc.part"), data() / "notes.part",
                                        data() / ".qv-abcdef0123456.part-old"};
    for (const auto& path : leftovers) write_file(path, "partial");
    for (const auto& path : kept) write_file(path, "kept");

    const fs::path zip_path = data() / "with-leftovers.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    std::vector<std::string> names = names_of(parse_archive(read_file(zip_path)));
    // Sorted because the archive follows the folder's order, which is not defined.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"medias/.qv-short.part", "medias/photo.webp",
                                               "medias/x.qv-0123456789abc.part", "quirovana.db"}));

    // A single start clears the media, data and backup folders, including what SQLite leaves
    // beside a staged database.
    start_again();
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_EQ(read_file(path), "kept") << path;
}

// An export killed midway leaves its staging file beside the chosen target, outside every folder
// of the program; the record it keeps in the data folder lets the next start remove it.
TEST_F(BackupTest, StagingFileOfAnExportKilledMidwayIsRemovedAtTheNextStart) {
    const fs::path elsewhere =
        dir_.path().parent_path() / (dir_.path().filename().string() + "-pendrive");
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / "copia.zip";
    write_file(target, "an earlier archive");
    // Looks for the prefix only, since the rest of a staging name is not known beforehand.
    const auto staged_beside_target = [&] {
        for (const auto& name : listing(elsewhere)) {
            if (name.starts_with(".qv-")) return true;
        }
        return false;
    };
    // The export waits on this lock to read the database, so it is surely under way when killed.
    db::Connection writer = connect();
    ASSERT_TRUE(writer.execute("BEGIN EXCLUSIVE").ok());
    // A child process is needed because a killed process runs no clean-up of its own, which a
    // thread or an error could not show.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)export_backup_to_path(state_, target.string());
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The staging file appears before the export needs the database, so it turns up although the
    // lock is held. The deadline keeps the test from waiting for ever if it does not.
    while (!staged_beside_target() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    // Noted before the kill, but asserted only after the child is gone and the lock is released,
    // so that a failure leaves neither behind.
    const bool staged = staged_beside_target();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(writer.execute("ROLLBACK").ok());
    ASSERT_TRUE(staged) << "the export never started";
    // The child must have died from the signal. Had it ended by itself, the test would not have
    // shown an interrupted export.
    ASSERT_TRUE(WIFSIGNALED(status));

    start_again();
    EXPECT_EQ(listing(elsewhere), std::vector<std::string>{"copia.zip"});
    // The target still holds its old bytes, and the only other file beside it, the staged one, is
    // gone.
    EXPECT_EQ(read_file(target), "an earlier archive");
    for (const auto& name : listing(data())) EXPECT_FALSE(name.starts_with(".qv-")) << name;
    fs::remove_all(elsewhere);
}

// A restore killed at any boundary between its steps leaves, after the next start, the old shop
// or the new one whole: the old one until its record is written, the new one from then on.
TEST_F(BackupTest, RestoreKilledAtAnyStepIsWhollyOldOrWhollyNewAfterTheNextStart) {
    const fs::path zip_path =
        dir_.path().parent_path() / (dir_.path().filename().string() + "-kill.zip");
    make_zip(zip_path, {{"quirovana.db", database_with_users({"bia", "caio"})},
                        {"medias/a.webp", "new a"},
                        {"medias/c.webp", "new c"}});
    // Record, database, two photos, .bak copy, record removed; one more runs to the end.
    constexpr int kSteps = 6;
    // Static, so that the hook can read it without a capture. The child gets its value with the
    // fork.
    static int kill_at = 0;
    // Step 0 stops before anything is recorded; kSteps + 1 is never reached by the hook, so the
    // last round is a restore that runs to its end.
    for (kill_at = 0; kill_at <= kSteps + 1; ++kill_at) {
        SCOPED_TRACE("killed at step " + std::to_string(kill_at));
        // Puts the old shop back, since the round before may have left the new one: user ana, the
        // old photos a and b, and no c.
        exec("DELETE FROM users");
        add_user("ana");
        write_file(media("a.webp"), "old a");
        write_file(media("b.webp"), "old b");
        fs::remove(media("c.webp"));

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            restore_journal::set_step_hook([](int step) {
                // _exit ends the process at once, without destructors, so the disk stays as the
                // step left it.
                if (step == kill_at) ::_exit(0);
            });
            ::_exit(import_backup_from_path(state_, zip_path.string()).ok() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child exits with 0 both when it was stopped by the hook and when it finished, and
        // with 3 when the restore reported an error.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        start_again();
        // From step 1 on the record is on the disk, and the next start finishes the restore from
        // it. Before that the start finds only staging files, which it removes.
        const bool whole_new = kill_at >= 1;
        EXPECT_EQ(scalar("SELECT group_concat(name) FROM (SELECT name FROM users ORDER BY name)"),
                  whole_new ? "bia,caio" : "ana");
        EXPECT_EQ(read_file(media("a.webp")), whole_new ? "new a" : "old a");
        // The archive has no photo b, so it stays the same on either side.
        EXPECT_EQ(read_file(media("b.webp")), "old b");
        EXPECT_EQ(fs::exists(media("c.webp")), whole_new);
        EXPECT_EQ(integrity_of(state_.db_path), "ok");
        for (const fs::path& folder : {data(), state_.media_dir}) {
            for (const auto& name : listing(folder)) {
                // After the start neither a staging file nor the restore's record may remain, or a
                // later start would act on it again.
                EXPECT_FALSE(name.starts_with(".qv-") || name.ends_with(".restore")) << name;
            }
        }
    }
    fs::remove(zip_path);
}

// A restore cut off while it was being undone (going forward had failed) is undone at the next
// start, from the same record.
TEST_F(BackupTest, RestoreCutOffWhileBeingUndoneIsUndoneAtTheNextStart) {
    add_user("ana");
    // The old shop's database and photo kept aside; the new ones already in place.
    write_file(data() / ".qv-0000000000001.part", read_file(state_.db_path));
    // This is the old photo under its staging name, waiting to be moved back over a.webp.
    write_file(media(".qv-0000000000002.part"), "old a");
    const std::string new_database = database_with_users({"bia"});
    // The staged copy of the new database is still there as well, so the start has to remove it
    // once the old one is back.
    write_file(data() / ".qv-0000000000003.part", new_database);
    write_file(state_.db_path, new_database);
    write_file(media("a.webp"), "new a");
    write_file(media("c.webp"), "new c");  // a photo that had no file before
    restore_journal::Journal journal;
    // The first name is the new database as it was staged, the second the old one kept aside.
    journal.database =
        restore_journal::DatabaseStep{".qv-0000000000003.part", ".qv-0000000000001.part"};
    // For each photo: the staged new file, the old file kept aside and the final name. The staged
    // files no longer exist because they have been moved into place. No kept file means that there
    // was no photo before, so undoing deletes c.webp.
    journal.media = {{".qv-0000000000004.part", ".qv-0000000000002.part", "a.webp"},
                     {".qv-0000000000005.part", std::nullopt, "c.webp"}};
    // This decides the direction. Without it the start would finish the restore, as the test above
    // shows for a record written on the way forward.
    journal.rolling_back = true;
    ASSERT_TRUE(restore_journal::write_record(state_.db_path, journal).ok());

    start_again();
    EXPECT_EQ(scalar("SELECT group_concat(name) FROM users"), "ana");
    EXPECT_EQ(read_file(media("a.webp")), "old a");
    EXPECT_FALSE(fs::exists(media("c.webp")));
    // The record goes last of all; as long as it exists, the next start takes the work up again.
    EXPECT_FALSE(fs::exists(restore_journal::record_path(state_.db_path)));
    for (const auto& name : listing(data())) EXPECT_FALSE(name.starts_with(".qv-")) << name;
}

// A database saved in WAL mode goes in with the program's rollback journal, and a live database
// that an earlier build's restore left in WAL mode goes back to it, so that restores of another
// page size keep working.
TEST_F(BackupTest, RestoredDatabasesKeepTheProgramsJournalMode) {
    const fs::path fixture = data() / "fixture.db";
    const auto with_user = [](const std::string& name) {
        return "INSERT INTO users (id, name, pin_hash, role) VALUES ('u', '" + name +
               "', 'x', 'admin');";
    };
    // Closing the connection brings the log's content into the main file, so these bytes alone are
    // the whole database, and the header still says WAL.
    const std::string saved_in_wal =
        database_file(fixture, 7, "PRAGMA journal_mode = WAL;" + with_user("wal"));
    // Byte 18 of the header is 2 for WAL and 1 for a rollback journal. Without this check the test
    // could pass with a database that never was in WAL mode.
    ASSERT_EQ(saved_in_wal[18], 2);  // the header's WAL mark
    // A new page size takes effect only when VACUUM rewrites the database, and SQLite does not
    // change it in WAL mode. This is why the journal mode matters here.
    const std::string large_pages =
        database_file(fixture, 7, "PRAGMA page_size = 8192; VACUUM;" + with_user("large"));
    fs::remove(fixture);
    exec("PRAGMA journal_mode = WAL");  // as an earlier build's restore left it
    const struct {
        const char* label;
        std::string database;
        std::string user;
        std::string page_size;
    } steps[] = {
        {"another page size over a live database in WAL mode", large_pages, "large", "8192"},
        {"a database saved in WAL mode", saved_in_wal, "wal", "4096"},
        {"another page size after it", large_pages, "large", "8192"},
    };
    const fs::path zip_path = data() / "journal.zip";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        make_zip(zip_path, {{"quirovana.db", step.database}});
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
        // Read straight from the file, as opening the database could itself change the mark.
        EXPECT_EQ(read_file(state_.db_path)[18], 1);
        EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
        EXPECT_EQ(scalar("PRAGMA page_size"), step.page_size);
        EXPECT_EQ(scalar("SELECT name FROM users"), step.user);
        EXPECT_EQ(integrity_of(state_.db_path), "ok");
        for (const auto& name : listing(data())) {
            // Log and shared-memory files would show that the database had been opened in WAL mode
            // on the way.
            EXPECT_FALSE(name.starts_with(".qv-") || name.ends_with("-wal") ||
                         name.ends_with("-shm"))
                << name;
        }
    }
}

TEST_F(BackupTest, RestoreRefusesASourceThatIsNotARegularFileWithoutWaiting) {
    const fs::path fifo = data() / "pipe.zip";
    // Opening a pipe to read waits until someone opens it to write, and here nobody ever does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = data() / "folder.zip";
    fs::create_directories(folder);
    for (const fs::path& source : {fifo, folder, fs::path("/dev/null")}) {
        SCOPED_TRACE(source);
        // Runs on another thread, so that a restore stuck on the pipe is noticed after ten seconds
        // and does not stop the test at this line.
        auto reply = std::async(std::launch::async,
                                [&] { return import_backup_from_path(state_, source.string()); });
        ASSERT_EQ(reply.wait_for(10s), std::future_status::ready) << "the restore hangs";
        EXPECT_EQ(expect_error(reply.get()),
                  "O arquivo de backup selecionado não é um arquivo comum.");
    }
}

TEST_F(BackupTest, ExportWritesThroughALinkAndRefusesOtherKindsOfTarget) {
    write_file(media("a.webp"), "a");
    const fs::path real = data() / "real.zip";
    write_file(real, "old archive");
    const fs::path link = data() / "link.zip";
    fs::create_symlink(real, link);
    EXPECT_EQ(expect_ok(export_backup_to_path(state_, link.string())), link.string());
    // The link stays a link and the archive appears in the file it points to, so a shortcut chosen
    // as the target goes on working.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names_of(parse_archive(read_file(real))),
              (std::vector<std::string>{"quirovana.db", "medias/a.webp"}));

    const fs::path fifo = data() / "pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Its target does not exist. The name itself does, so it counts as an existing target that is
    // no regular file.
    const fs::path dangling = data() / "dangling.zip";
    fs::create_symlink(data() / "nowhere.zip", dangling);
    const fs::path to_folder = data() / "to-folder.zip";
    fs::create_symlink(state_.backup_dir, to_folder);
    const fs::path to_fifo = data() / "to-fifo.zip";
    fs::create_symlink(fifo, to_fifo);
    for (const fs::path& target : {fifo, dangling, to_folder, to_fifo}) {
        SCOPED_TRACE(target);
        // Taken anew for each target; the export must not leave a staging file behind even when it
        // refuses.
        const auto before = listing(data());
        EXPECT_EQ(expect_error(export_backup_to_path(state_, target.string())),
                  "Falha ao criar arquivo ZIP: o destino existe e não é um arquivo comum.");
        EXPECT_EQ(listing(data()), before);
    }
    // Neither the pipe nor the link may have been replaced by a new file of the same name.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(dangling));
}

// Two shop states, each an archive: a reader running commands throughout a series of restores
// must see one of them whole every time, and no error: it waits on each restore.
TEST_F(BackupTest, CommandsDuringARestoreSeeTheOldOrTheNewDatabase) {
    const fs::path first = dir_.path().parent_path() / (dir_.path().filename().string() + "-1.zip");
    const fs::path second =
        dir_.path().parent_path() / (dir_.path().filename().string() + "-2.zip");
    const auto add_clients = [this](const std::string& prefix) {
        // 500 rows, each with 4000 hexadecimal characters of notes, make about 2 MB. The restore
        // then has many pages to write, which gives the reader a chance to arrive in the middle.
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO clients (id, name, phone, notes) SELECT '" +
            prefix + "' || i, 'c', 'p', hex(randomblob(2000)) FROM n");
    };
    add_user("ana");
    add_clients("a");
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, first));
    add_user("bia");
    add_user("caio");
    // The second set has its own prefix, because the ids of the first are still in the table: the
    // second archive holds all 1000 clients.
    add_clients("b");
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, second));

    std::atomic<bool> stop{false};
    // Filled by the reader alone and read only after the thread has been joined, so it needs no
    // lock.
    std::map<std::string, int> seen;  // names of all users, or the error text
    std::thread reader([&] {
        while (!stop) {
            const auto users = get_users(state_);
            std::string key;
            if (!users.ok()) {
                // An error becomes a key like any other, so it fails the comparison at the end and
                // is printed with its text.
                key = "error: " + users.error();
            } else {
                for (const auto& user : *users) key += user.name + ",";
            }
            ++seen[key];
        }
    });
    for (int round = 0; round < 10; ++round) {
        // The two archives take turns, so each restore really changes what the reader can see.
        const fs::path& archive = round % 2 == 0 ? first : second;
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, archive.string())), kRestored);
    }
    stop = true;
    reader.join();
    fs::remove(first);
    fs::remove(second);
    for (const auto& [key, times] : seen) {
        // A list such as "ana,bia," would be a mixture of the two states.
        EXPECT_TRUE(key == "ana," || key == "ana,bia,caio,") << key << " x" << times;
    }
    EXPECT_EQ(integrity_of(state_.db_path), "ok");
}

// ---- the backup run --------------------------------------------------------------------------

// A loopback HTTP server that answers every request with 204 (or, stalling, never answers) and
// counts connections.
class LoopbackServer {
  public:
    // Asks the system for a port by binding to port 0 and reads back the one it got, so tests
    // running side by side do not collide. The thread starts last, when the socket is listening.
    explicit LoopbackServer(bool answers = true) : answers_(answers) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The thread looks at the flag at least every 50 ms between clients. It is joined before
        // the socket is closed, so it never polls a closed one.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int connections() const { return connections_; }

  private:
    void serve() {
        // Serves one client at a time, which is enough for a run that connects once.
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            // Counted when accepted, so a connection counts even if it sends nothing or gets no
            // answer.
            ++connections_;
            std::string request;
            char buffer[1024];
            // Reads up to the empty line that ends an HTTP header, or until the client stops
            // sending.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string reply =
                "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // A stalling server keeps the connection open until the test ends. Closing it would
            // give the client an error at once, and not the time-out that the test is after.
            if (answers_) {
                (void)!::write(client, reply.data(), reply.size());
            } else {
                while (!stop_) std::this_thread::sleep_for(10ms);
            }
            ::close(client);
        }
    }
    const bool answers_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// A port on which nothing listens: the probe fails at once, as offline.
std::string closed_url() {
    // The system picks a free port, which is then given up at once, so a connection to it is
    // refused and the tests need no network.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
}

RunSettings settings_for(const std::string& url) {
    // The address to probe, the time limit of the probe, and the wait that an online run adds
    // before it answers.
    return {url, 3000ms, 1500ms};
}

struct LogRow {
    std::string status, type, path, provider, error, time;
};

class BackupRunTest : public BackupTest {
  protected:
    std::vector<LogRow> logs() {
        db::Connection conn = connect();
        // A missing error text is read as the word NULL, because the row reader takes the value of
        // every column without asking whether there is one.
        return expect_ok(db::query_all<LogRow>(
            conn,
            "SELECT status, backup_type, file_path, provider, coalesce(error_message, 'NULL'), "
            "backup_time FROM backup_logs",
            [](db::Statement& s) -> Result<LogRow> {
                return LogRow{*s.text(0), *s.text(1), *s.text(2),
                              *s.text(3), *s.text(4), *s.text(5)};
            }));
    }
    Result<BackupResult> run(const std::string& url, const std::string& type = "manual",
                             const std::string& provider = "local") {
        // Waits for the answer, so tests that need to look at a run under way must start it
        // themselves.
        return wait_for(perform_backup(state_, type, provider, settings_for(url)));
    }
};

TEST_F(BackupRunTest, OfflineRunSucceedsWithTheOfflineTextAndALogRow) {
    write_file(media("a.webp"), "a");
    // The run has to create its folder first; the archive's path below shows that it did.
    fs::remove_all(state_.backup_dir);
    const BackupResult result = expect_ok(run(closed_url()));
    // The archive decides about success. Being offline only clears online_synced and explains
    // itself in error_msg.
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.online_synced);
    EXPECT_EQ(result.error_msg, kOffline);
    EXPECT_EQ(result.provider, "local");
    EXPECT_TRUE(
        std::regex_match(result.filename, std::regex(R"(backup_quirovana_\d{8}_\d{6}\.zip)")));
    EXPECT_EQ(result.filepath, (state_.backup_dir / result.filename).string());
    EXPECT_EQ(names_of(parse_archive(read_file(result.filepath))),
              (std::vector<std::string>{"quirovana.db", "medias/a.webp"}));
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "success");
    EXPECT_EQ(rows[0].type, "manual");
    EXPECT_EQ(rows[0].path, result.filepath);
    EXPECT_EQ(rows[0].provider, "local");
    EXPECT_EQ(rows[0].error, kOffline);
    // Reply and log carry the same text for the time, so the page can match the two.
    EXPECT_EQ(rows[0].time, result.timestamp);
    EXPECT_FALSE(state_.backup_running.get());

    Json json;
    to_json(json, result);
    // The twelve characters reach the first letter of the value: "success" must come first, and as
    // a boolean without quotes.
    EXPECT_EQ(json.dump().substr(0, 12), R"({"success":t)");
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"success", "filename", "filepath", "online_synced",
                                              "provider", "timestamp", "error_msg"}));
}

TEST_F(BackupRunTest, OnlineRunRepliesAtLeastTheWaitAfterTheArchive) {
    LoopbackServer server;
    const BackupResult result = expect_ok(run(server.url(), "auto", "google_drive"));
    timespec replied{};
    // The system clock is read, and not the steady one, because it is compared with the archive's
    // modification time.
    clock_gettime(CLOCK_REALTIME, &replied);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.online_synced);
    EXPECT_EQ(result.error_msg, std::nullopt);
    EXPECT_EQ(server.connections(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(result.filepath.c_str(), &info), 0);
    // Seconds and nanoseconds are subtracted separately and then joined. The file was last changed
    // when the archive was finished, so this is the time from there to the reply.
    const double gap =
        (replied.tv_sec - info.st_mtim.tv_sec) + (replied.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
    EXPECT_GE(gap, 1.5);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "success");
    EXPECT_EQ(rows[0].error, "NULL");
}

TEST_F(BackupRunTest, ServerThatNeverAnswersCountsAsOfflineAfterTheTimeOut) {
    LoopbackServer server(/*answers=*/false);
    const auto start = std::chrono::steady_clock::now();
    // A limit of 400 ms in place of the usual 3 seconds keeps the test short, since the whole of
    // it has to pass.
    const BackupResult result = expect_ok(
        wait_for(perform_backup(state_, "manual", "local", {server.url(), 400ms, 1500ms})));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.online_synced);
    EXPECT_EQ(result.error_msg, kOffline);
    // One connection also shows that the probe reached the server and gave up waiting, and that it
    // did not simply fail to connect.
    EXPECT_EQ(server.connections(), 1);
}

// The libraries opened on first use (the probe's libcurl, the restore's libzip): the installed
// one is found whole; a missing one, or a library that is something else, is an error naming what
// is missing (the probe then reports offline; a restore fails with it).
TEST(LibrariesOpenedOnFirstUse, InstalledOnesOpenAndOthersAreErrorsNamingWhatIsMissing) {
    const backup_probe::CurlLibrary curl =
        expect_ok(backup_probe::open_curl_library(backup_probe::kCurlLibraryName));
    // Opening succeeds only with the functions found, so a pointer left null would mean a library
    // taken as whole when it is not.
    EXPECT_NE(curl.easy_init, nullptr);
    EXPECT_NE(curl.multi_cleanup, nullptr);
    const archive::ZipLibrary zip = expect_ok(archive::open_zip_library(archive::kZipLibraryName));
    EXPECT_NE(zip.fdopen, nullptr);
    EXPECT_NE(zip.error_fini, nullptr);

    // The error of opening `library` as each of the two.
    const auto curl_error = [](const std::string& library) {
        return expect_error(backup_probe::open_curl_library(library));
    };
    const auto zip_error = [](const std::string& library) {
        return expect_error(archive::open_zip_library(library));
    };
    struct Case {
        std::function<std::string(const std::string&)> open;
        const char* library;
        const char* message;
    };
    // Two kinds of failure for each opener. A library that does not exist is named itself;
    // SQLite's library can be opened but has none of the functions, so the error names the
    // function that was looked for.
    const Case cases[] = {
        {curl_error, "libquirovana-no-such-curl.so.4", "libquirovana-no-such-curl.so.4"},
        {curl_error, "libsqlite3.so.0", "curl_global_init"},
        {zip_error, "libquirovana-no-such-zip.so.4", "libquirovana-no-such-zip.so.4"},
        {zip_error, "libsqlite3.so.0", "zip_fdopen"},
    };
    for (const Case& c : cases) {
        const std::string error = c.open(c.library);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.library << ": " << error;
    }
}

TEST_F(BackupRunTest, SecondRunIsRefusedWhileOneRunsAndWorksAfterwards) {
    LoopbackServer server;
    // Started by hand and not through run(), which would come back only when the first backup is
    // over.
    auto promise = std::make_shared<std::promise<Result<BackupResult>>>();
    auto first = promise->get_future();
    // The first run is in its 1.5 s wait once start() returns.
    perform_backup(state_, "manual", "local", settings_for(server.url()))
        .start([promise](Result<BackupResult> r) { promise->set_value(std::move(r)); });
    EXPECT_TRUE(state_.backup_running.get());
    // The second run is refused although it would need no connection; the flag is tested before
    // anything else is done.
    EXPECT_EQ(expect_error(run(closed_url())), "Já existe um backup em execução no momento.");
    ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(first.get().ok());
    // The flag is free again once the first answer has been given.
    EXPECT_TRUE(expect_ok(run(closed_url())).success);
    EXPECT_EQ(logs().size(), 2u);  // the refusal logs nothing
}

TEST_F(BackupRunTest, BackupsFolderThatCannotBeCreatedClearsTheFlag) {
    // A file where a folder is needed, so no backups folder can be created below it.
    write_file(data() / "blocker", "");
    const fs::path good = state_.backup_dir;
    state_.backup_dir = data() / "blocker" / "backups";
    EXPECT_EQ(expect_error(run(closed_url())), "Not a directory");
    // This is a way out before any archive is begun. If it left the flag set, every later backup
    // would be refused.
    EXPECT_FALSE(state_.backup_running.get());
    // Without an archive path there is nothing to record, so this failure is an error reply and
    // not a "failed" row.
    EXPECT_TRUE(logs().empty());
    state_.backup_dir = good;
    EXPECT_TRUE(expect_ok(run(closed_url())).success);
}

TEST_F(BackupRunTest, FailedArchiveIsLoggedAsFailedAndMakesNoProbe) {
    LoopbackServer server;
    std::ofstream(media("huge.webp")).close();
    fs::resize_file(media("huge.webp"), (uint64_t{4} << 30) + 1);
    // Unlike a missing folder, a failed archive is an ordinary reply with success false.
    const BackupResult result = expect_ok(run(server.url()));
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.online_synced);
    EXPECT_EQ(result.error_msg, "File too large for a zip archive without ZIP64");
    // There is nothing to synchronise after a failed archive, so the network is left alone.
    EXPECT_EQ(server.connections(), 0);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "failed");
    EXPECT_EQ(rows[0].error, "File too large for a zip archive without ZIP64");
}

TEST_F(BackupRunTest, ValuesOutsideTheLogsChecksReplyAsUsualWithoutARow) {
    // One pair has a provider and the other a type that the log table does not accept. The insert
    // fails, but the archive exists and the reply must say so.
    for (const auto& [type, provider] : std::vector<std::pair<std::string, std::string>>{
             {"manual", "dropbox"}, {"weekly", "local"}}) {
        const BackupResult result = expect_ok(run(closed_url(), type, provider));
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.provider, provider);
    }
    EXPECT_TRUE(logs().empty());
}

// ---- through the command table ---------------------------------------------------------------

class BackupCommandTest : public BackupTest {
  protected:
    void SetUp() override {
        BackupTest::SetUp();
        // The table works on a state of its own with the same three paths. Files and database are
        // shared with state_, but the running flag is not, so these tests look at it through
        // shared_.
        auto state = std::make_unique<app::AppState>();
        state->db_path = state_.db_path;
        state->media_dir = state_.media_dir;
        state->backup_dir = state_.backup_dir;
        // Taken before the state is moved into the registry, which owns it from then on. The
        // pointer stays valid as long as registry_ lives.
        shared_ = state.get();
        registry_.manage(std::move(state));
    }

    host::Reply call(const std::string& name, const Json& args) {
        auto promise = std::make_shared<std::promise<host::Reply>>();
        auto future = promise->get_future();
        const auto caller = std::this_thread::get_id();
        // Shared with the callback, as is the promise, so both outlive this function if the answer
        // comes after the time limit.
        auto thread_of_answer = std::make_shared<std::thread::id>();
        // Dispatching returns true for a name that is in the table. The arguments go through text
        // because Json and the type that a call holds are different ones.
        EXPECT_TRUE(host::dispatch_command(
            host::Call{name, nlohmann::json::parse(args.dump())},
            [promise, thread_of_answer](host::Reply reply) {
                *thread_of_answer = std::this_thread::get_id();
                promise->set_value(std::move(reply));
            },
            registry_));
        if (future.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "no answer";
            return {};
        }
        host::Reply reply = future.get();
        // The worker stores its id before it sets the promise, so the id may be read once the
        // future is ready. An answer on the calling thread would mean that the command had blocked
        // it.
        EXPECT_NE(*thread_of_answer, caller);  // answered from a worker
        return reply;
    }

    app::StateRegistry registry_;
    const app::AppState* shared_ = nullptr;
};

TEST_F(BackupCommandTest, ExportAndImportThroughTheTable) {
    write_file(media("a.webp"), "a");
    const std::string target = (data() / "sub" / "b.zip").string();
    const host::Reply exported = call("export_backup_to_path", {{"targetPath", target}});
    EXPECT_TRUE(exported.ok);
    // The reply is a JSON string, so the path has to be compared in its quoted and escaped form.
    EXPECT_EQ(exported.json, Json(target).dump());

    // Changed after the export, so that the old content can only come back from the archive.
    write_file(media("a.webp"), "changed");
    const host::Reply restored = call("import_backup_from_path", {{"zipPath", target}});
    EXPECT_TRUE(restored.ok);
    EXPECT_EQ(restored.json, "\"Backup restaurado com sucesso.\"");
    EXPECT_EQ(read_file(media("a.webp")), "a");

    // An empty object still parses, so the error comes from the missing key and names both the
    // argument and the command.
    const host::Reply missing = call("import_backup_from_path", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json,
              "\"invalid args `zipPath` for command `import_backup_from_path`: command "
              "import_backup_from_path missing required key zipPath\"");
}

TEST_F(BackupCommandTest, PerformBackupThroughTheTableKeepsTheFlagsRefusals) {
    // Holds the flag as a running backup would; the page then gets the refusal as a JSON string.
    ASSERT_TRUE(shared_->backup_running.try_set());
    const host::Reply refused =
        call("perform_backup", {{"backupType", "manual"}, {"provider", "local"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"Já existe um backup em execução no momento.\"");
    EXPECT_TRUE(shared_->backup_running.get());  // a refusal leaves the flag as it was
    shared_->backup_running.clear();

    // The missing argument is found before the command starts, so the flag is never taken and the
    // next backup is not blocked.
    const host::Reply bad = call("perform_backup", {{"backupType", "manual"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json,
              "\"invalid args `provider` for command `perform_backup`: command perform_backup "
              "missing required key provider\"");
    EXPECT_FALSE(shared_->backup_running.get());
}

}  // namespace
