// Backups: the archive's exact layout, export, restore (names, damage, nothing half-replaced)
// and the logged backup run with its flag, probe and wait.
#include <arpa/inet.h>
#include <libdeflate.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <thread>

#include "commands/backup.h"
#include "commands/backup_database.h"
#include "commands/users.h"
#include "host/dispatch.h"
#include "host/setup.h"
#include "app/state_registry.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::expect_error;
using testing_support::expect_ok;

constexpr const char* kRestored = "Backup restaurado com sucesso.";
constexpr const char* kOffline = "Local OK. Offline (sem conexão para sincronizar online).";

std::string bytes_of(size_t size, unsigned seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

void write_file(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder (sorted), to show that nothing appeared or vanished.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        names.push_back(fs::relative(e.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Archives made by another writer (libzip), for restore tests.
void make_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
              bool stored = false) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        // libzip takes ownership of the copy only when there are bytes.
        char* copy = data.empty() ? nullptr : static_cast<char*>(malloc(data.size()));
        if (copy != nullptr) memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(za, copy, data.size(), copy != nullptr);
        const zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(za);
        if (stored) zip_set_file_compression(za, index, ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// ---- reading our archive back, field by field ------------------------------------------------

uint16_t u16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}
uint32_t u32(const std::string& s, size_t at) {
    return u16(s, at) | static_cast<uint32_t>(u16(s, at + 2)) << 16;
}

struct ParsedEntry {
    std::string name;
    std::string data;  // inflated
};

// Walks the local headers and the central directory, checking every fixed field, and returns
// the entries in archive order.
std::vector<ParsedEntry> parse_archive(const std::string& zip) {
    std::vector<ParsedEntry> entries;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> crcs;
    size_t at = 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    while (at + 4 <= zip.size() && u32(zip, at) == 0x04034b50) {
        SCOPED_TRACE("local header at " + std::to_string(at));
        offsets.push_back(static_cast<uint32_t>(at));
        EXPECT_EQ(u16(zip, at + 4), 20);  // version needed 2.0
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
        const bool non_ascii =
            std::any_of(entry.name.begin(), entry.name.end(), [](char c) { return c & 0x80; });
        EXPECT_EQ(flags, non_ascii ? 0x0800 : 0) << entry.name;  // no data descriptor either
        entry.data.resize(usize);
        size_t produced = 0;
        EXPECT_EQ(libdeflate_deflate_decompress(inflater, zip.data() + at + 30 + name_len, csize,
                                                entry.data.data(), usize, &produced),
                  LIBDEFLATE_SUCCESS);
        EXPECT_EQ(produced, usize);
        EXPECT_EQ(libdeflate_crc32(0, entry.data.data(), usize), crc);
        crcs.push_back(crc);
        at += 30 + name_len + csize;  // the next header follows the data directly
        entries.push_back(std::move(entry));
    }
    libdeflate_free_decompressor(inflater);
    const size_t dir_start = at;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("central header " + std::to_string(i));
        EXPECT_EQ(u32(zip, at), 0x02014b50u);
        EXPECT_EQ(u16(zip, at + 4), (3 << 8) | 46);  // Unix, 4.6
        EXPECT_EQ(u16(zip, at + 6), 20);
        const uint16_t name_len = u16(zip, at + 28);
        const std::string name = zip.substr(at + 46, name_len);
        EXPECT_EQ(name, entries[i].name);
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
        EXPECT_EQ(u32(zip, at + 38), 0100644u << 16);
        EXPECT_EQ(u32(zip, at + 42), offsets[i]);
        at += 46 + name_len;
    }
    EXPECT_EQ(u32(zip, at), 0x06054b50u);
    EXPECT_EQ(u16(zip, at + 8), entries.size());
    EXPECT_EQ(u16(zip, at + 10), entries.size());
    EXPECT_EQ(u32(zip, at + 12), at - dir_start);
    EXPECT_EQ(u32(zip, at + 16), dir_start);
    EXPECT_EQ(u16(zip, at + 20), 0);  // no archive comment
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
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(za, nullptr) << error;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        char buffer[8192];
        zip_int64_t n;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
        }
        EXPECT_EQ(n, 0) << zip_file_strerror(f);
        zip_fclose(f);
    }
    zip_discard(za);
}

std::string integrity_of(const fs::path& db_file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    std::string out = sqlite3_step(stmt) == SQLITE_ROW
                          ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                          : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

template <class T>
Result<T> wait_for(Deferred<T> deferred, std::chrono::seconds limit = 30s) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    std::move(deferred).start([promise](Result<T> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "no completion";
        return Error{"timeout"};
    }
    return future.get();
}

class BackupTest : public testing_support::DataFolderTest {
  protected:
    void add_user(const std::string& name) {
        exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('" + name + "', '" + name +
             "', 'x', 'admin')");
    }
    fs::path data() const { return dir_.path(); }
    fs::path media(const std::string& name) const { return state_.media_dir / name; }
};

// ---- the archive -----------------------------------------------------------------------------

TEST_F(BackupTest, ArchiveHoldsDatabaseThenDirectMediaFilesWithFixedFields) {
    add_user("ana");
    write_file(media("a.webp"), bytes_of(300000, 1));
    write_file(media("café.webp"), "compressible compressible compressible");
    write_file(media("empty.webp"), "");
    fs::create_directories(media("2024"));
    write_file(media("2024/inner.webp"), "not archived");
    fs::create_symlink(media("a.webp"), media("link.webp"));

    std::vector<std::string> expected = {"quirovana.db"};
    for (const auto& e : fs::directory_iterator(state_.media_dir)) {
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
            EXPECT_EQ(e.data, read_file(media(e.name.substr(7))));
        }
    }
    // The database entry is a database with the same rows.
    write_file(data() / "copy.db", entries[0].data);
    EXPECT_EQ(integrity_of(data() / "copy.db"), "ok");
    EXPECT_EQ(entries[0].data.substr(0, 16), std::string("SQLite format 3\0", 16));
    expect_libzip_reads(zip_path);
    // No temporary file was left beside it.
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);
}

TEST_F(BackupTest, MissingDatabaseOrMediaFolderLeavesTheirEntriesOut) {
    write_file(media("x.webp"), "x");
    const fs::path zip_path = data() / "out.zip";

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
    const AppState no_media{other / "quirovana.db", other / "medias", other / "backups", {}};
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
    const std::string target = (data() / "novo" / "pasta" / "copia.zip").string();
    EXPECT_EQ(expect_ok(export_backup_to_path(state_, target)), target);
    EXPECT_EQ(names_of(parse_archive(read_file(target))),
              (std::vector<std::string>{"quirovana.db", "medias/x.webp"}));

    const fs::path existing = data() / "old.zip";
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
        fs::resize_file(media("huge.webp"), (uint64_t{4} << 30) + 1);
    }
    EXPECT_EQ(expect_error(export_backup_to_path(state_, existing.string())),
              "File too large for a zip archive without ZIP64");
    EXPECT_EQ(read_file(existing), "a good archive");
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);

    // A target folder that is a file: the creation text.
    write_file(data() / "plain", "");
    const std::string error =
        expect_error(export_backup_to_path(state_, (data() / "plain" / "x.zip").string()));
    EXPECT_EQ(error, "Falha ao criar arquivo ZIP: Not a directory");
}

TEST_F(BackupTest, SnapshotIsConsistentWhileAnotherThreadWrites) {
    exec("CREATE TABLE churn (id INTEGER PRIMARY KEY, payload BLOB)");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        db::Connection conn = connect();
        int i = 0;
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
        auto bytes = backup_internal::snapshot_database(state_.db_path);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        const fs::path copy = data() / ("snap" + std::to_string(round) + ".db");
        write_file(copy, std::string(bytes->begin(), bytes->end()));
        EXPECT_EQ(integrity_of(copy), "ok") << round;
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

    add_user("bia");
    write_file(media("a.webp"), "changed a");
    write_file(media("extra.webp"), "extra");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(read_file(media("a.webp")), "old a");
    EXPECT_EQ(read_file(media("extra.webp")), "extra");
    const fs::path bak = data() / "quirovana.db.bak";
    ASSERT_TRUE(fs::exists(bak));
    EXPECT_EQ(integrity_of(bak), "ok");
    for (const auto& name : listing(data())) EXPECT_EQ(name.find(".part"), std::string::npos);
}

TEST_F(BackupTest, RestoreOfAnOlderEditionsDatabaseEntryAndWithoutADatabaseFile) {
    add_user("ana");
    const std::string db_bytes = read_file(state_.db_path);
    const fs::path zip_path = data() / "old.zip";
    make_zip(zip_path, {{"vendrask.db", db_bytes}});
    add_user("bia");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);

    fs::remove(state_.db_path);
    fs::remove(data() / "quirovana.db.bak");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(read_file(state_.db_path), db_bytes);
    EXPECT_FALSE(fs::exists(data() / "quirovana.db.bak"));
}

TEST_F(BackupTest, RestoreTakesOnlySafeNamesOfTheTable) {
    struct Case {
        std::string name;
        std::string lands_as;  // empty: skipped
    };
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
    const std::string db_before = read_file(state_.db_path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state_.media_dir);
        fs::create_directories(state_.media_dir);
        const auto before = listing(data());
        const fs::path zip_path =
            dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
        make_zip(zip_path, {{c.name, "data of " + c.name}});
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
        fs::remove(zip_path);
        auto after = listing(data());
        if (c.lands_as.empty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(read_file(media(c.lands_as)), "data of " + c.name);
            EXPECT_EQ(after.size(), before.size() + 1);
        }
        EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "x.webp"));
        EXPECT_EQ(read_file(state_.db_path), db_before);
    }
}

TEST_F(BackupTest, RestoreKeepsTheLastEntryOfTheSameFileName) {
    const fs::path zip_path = data() / "twice.zip";
    make_zip(zip_path, {{"medias/a/x.webp", "first"}, {"medias/b/x.webp", "second"}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(read_file(media("x.webp")), "second");
    EXPECT_EQ(listing(state_.media_dir), std::vector<std::string>{"x.webp"});
}

// A photo already holding an entry's exact bytes is left in place (same file); any difference,
// even of one byte at the same size, replaces it, and the last entry of a name still decides.
TEST_F(BackupTest, RestoreLeavesPhotosThatAlreadyHoldTheEntrysBytes) {
    const auto inode_of = [](const fs::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    const struct {
        const char* name;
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
            entries.emplace_back("medias/" + std::to_string(i) + "/x.webp", c.entries[i]);
        }
        const fs::path zip_path = data() / "photos.zip";
        make_zip(zip_path, entries);
        EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
        EXPECT_EQ(read_file(media("x.webp")), c.entries.back());
        EXPECT_EQ(inode_of(media("x.webp")) == before, c.same_file);
        EXPECT_EQ(listing(state_.media_dir), std::vector<std::string>{"x.webp"});
    }
    // A link to a file of the same bytes is still replaced by a regular file.
    const fs::path outside = data() / "outside.webp";
    write_file(outside, "photo bytes");
    fs::remove(media("x.webp"));
    fs::create_symlink(outside, media("x.webp"));
    make_zip(data() / "photos.zip", {{"medias/x.webp", "photo bytes"}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, (data() / "photos.zip").string())),
              kRestored);
    EXPECT_FALSE(fs::is_symlink(media("x.webp")));
    EXPECT_EQ(read_file(media("x.webp")), "photo bytes");
}

TEST_F(BackupTest, RestoreSkipsANameWithANulInside) {
    const fs::path zip_path = data() / "nul.zip";
    make_zip(zip_path, {{"medias/x#.webp", "x"}, {"medias/ok.webp", "ok"}}, /*stored=*/true);
    std::string bytes = read_file(zip_path);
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
    EXPECT_EQ(read_file(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(media("x.webp")));
    EXPECT_EQ(read_file(media("x.webp")), "new");
}

TEST_F(BackupTest, RestoreRefusesMissingAndInvalidArchivesWithoutCreatingTheMediaFolder) {
    EXPECT_EQ(expect_error(import_backup_from_path(state_, (data() / "none.zip").string())),
              "Arquivo de backup selecionado não existe.");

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
    const std::string marker = "DAMAGE-ME-" + std::string(64, 'q');
    make_zip(
        zip_path,
        {{"medias/a.webp", "archived a"}, {"quirovana.db", db_before}, {"medias/b.webp", marker}},
        /*stored=*/true);
    std::string bytes = read_file(zip_path);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] ^= 0x55;
    write_file(zip_path, bytes);

    EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), "CRC error");
    EXPECT_EQ(read_file(media("a.webp")), "live a");
    EXPECT_EQ(read_file(state_.db_path), db_before);
    EXPECT_EQ(listing(data()), before);  // no .bak, no temporary files
    fs::remove(zip_path);
}

// ---- restore: hostile and faulty archives ----------------------------------------------------

// Rewrites the uncompressed size that the local and central headers of `name` declare.
void patch_declared_size(std::string& zip, const std::string& name, uint32_t size) {
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
    };
    for (size_t at = 0; (at = zip.find(name, at)) != std::string::npos; at += name.size()) {
        if (at >= 30 && u32(zip, at - 30) == 0x04034b50u) put32(at - 30 + 22, size);
        if (at >= 46 && u32(zip, at - 46) == 0x02014b50u) put32(at - 46 + 24, size);
    }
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
        std::optional<uint32_t> declared;  // a lie written into both headers
        std::string error;
    };
    std::string compressible;
    for (int i = 0; compressible.size() < 1000; ++i) compressible += std::to_string(i % 10) + " ";
    compressible.resize(1000);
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
    const std::string db_before = read_file(state_.db_path);
    const fs::path zip_path =
        dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = listing(data());
        make_zip(zip_path, {{"medias/a.webp", "archived a"},
                            {"quirovana.db", db_before},
                            {"medias/x.webp", c.data}});
        if (c.declared) {
            std::string bytes = read_file(zip_path);
            patch_declared_size(bytes, "medias/x.webp", *c.declared);
            write_file(zip_path, bytes);
        }
        EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), c.error);
        EXPECT_EQ(read_file(media("a.webp")), "live a");
        EXPECT_EQ(read_file(state_.db_path), db_before);
        EXPECT_EQ(listing(data()), before);
    }
    fs::remove(zip_path);
}

TEST(DeclaredSizes, RatioAndFreeSpaceWithItsMargin) {
    constexpr uint64_t kMiB = 1 << 20;
    struct Case {
        std::string label;
        std::vector<backup_internal::DeclaredSize> entries;
        uint64_t extra;
        uint64_t free;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"nothing taken", {}, 0, 0, false},
        {"empty entries", {{0, 0}, {0, 2}}, 0, 100 * kMiB, true},
        {"exactly a thousand times", {{1000000, 1000}}, 0, 100 * kMiB, true},
        {"one byte past a thousand times", {{1000001, 1000}}, 0, 100 * kMiB, false},
        {"a 4 GiB declaration of 4 MB", {{0xFFFFFFFFull, 4000000}}, 0, 100 * kMiB, false},
        {"fits with the margin", {{10 * kMiB, 10 * kMiB}}, 5 * kMiB, 79 * kMiB, true},
        {"the copy of the database tips it", {{10 * kMiB, 10 * kMiB}}, 6 * kMiB, 79 * kMiB, false},
        {"sizes add up", {{20 * kMiB, 20 * kMiB}, {20 * kMiB, 20 * kMiB}}, 0, 100 * kMiB, false},
        {"sums that would overflow",
         {{UINT64_MAX, UINT64_MAX}, {UINT64_MAX, UINT64_MAX}},
         0,
         UINT64_MAX,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(backup_internal::check_declared_sizes(c.entries, c.extra, c.free).ok(),
                  c.accepted);
    }
    EXPECT_EQ(expect_error(backup_internal::check_declared_sizes({{kMiB, kMiB}}, 0, kMiB)),
              "Espaço livre em disco insuficiente para restaurar este backup.");
}

TEST_F(BackupTest, RestoreRefusesADatabaseEntryThatIsNotAnIntactDatabaseOfThisProgram) {
    add_user("ana");
    const std::string ours = read_file(state_.db_path);
    const fs::path foreign = data() / "foreign.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    constexpr const char* kDamaged =
        "O banco de dados do backup está danificado ou não é um banco de dados SQLite.";
    struct Case {
        std::string label;
        std::string database;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a line of text", "isto não é um banco de dados\n", kDamaged},
        {"empty (SQLite's empty database)", "",
         "O banco de dados do backup não pertence a este programa."},
        {"a truncated database", ours.substr(0, ours.size() / 2), kDamaged},
        {"another program's database", read_file(foreign),
         "O banco de dados do backup não pertence a este programa."},
    };
    write_file(media("a.webp"), "live a");
    const fs::path zip_path =
        dir_.path().parent_path() / (dir_.path().filename().string() + ".zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = listing(data());
        make_zip(zip_path, {{"medias/a.webp", "archived a"}, {"quirovana.db", c.database}});
        EXPECT_EQ(expect_error(import_backup_from_path(state_, zip_path.string())), c.error);
        EXPECT_EQ(read_file(state_.db_path), ours);
        EXPECT_EQ(read_file(media("a.webp")), "live a");
        EXPECT_EQ(listing(data()), before);
        EXPECT_EQ(count("users"), 1);
    }
    fs::remove(zip_path);
}

TEST_F(BackupTest, RestoreAcceptsAnOlderDatabaseWithFewerMigrations) {
    const fs::path older = data() / "older.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY);"
                               "INSERT INTO schema_migrations VALUES (1);"
                               "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT);"
                               "INSERT INTO users VALUES ('u', 'Zé');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const fs::path zip_path = data() / "older.zip";
    make_zip(zip_path, {{"quirovana.db", read_file(older)}});
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(scalar("SELECT group_concat(version) FROM schema_migrations"), "1");
    EXPECT_EQ(scalar("SELECT name FROM users"), "Zé");
    EXPECT_EQ(integrity_of(state_.db_path), "ok");
}

TEST_F(BackupTest, RestoreOverADatabaseFileThatIsNotADatabaseReplacesIt) {
    add_user("ana");
    const fs::path zip_path = data() / "good.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    write_file(state_.db_path, "damaged beyond repair\n");
    EXPECT_EQ(expect_ok(import_backup_from_path(state_, zip_path.string())), kRestored);
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(read_file(data() / "quirovana.db.bak"), "damaged beyond repair\n");
}

TEST_F(BackupTest, StagingLeftoversAreRemovedAtStartAndNeverArchived) {
    const std::vector<fs::path> leftovers = {media(".qv-0123456789abc.part"),
                                             data() / ".qv-abcdef0123456.part",
                                             state_.backup_dir / ".qv-fedcba9876543.part"};
    const std::vector<fs::path> kept = {media("photo.webp"), media(".qv-short.part"),
                                        media("x.qv-0123456789abc.part"), data() / "notes.part"};
    for (const auto& path : leftovers) write_file(path, "partial");
    for (const auto& path : kept) write_file(path, "kept");

    const fs::path zip_path = data() / "with-leftovers.zip";
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, zip_path));
    std::vector<std::string> names = names_of(parse_archive(read_file(zip_path)));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"medias/.qv-short.part", "medias/photo.webp",
                                               "medias/x.qv-0123456789abc.part", "quirovana.db"}));

    app::StateRegistry registry;
    ::testing::internal::CaptureStdout();
    const Status started =
        host::init_app_state({state_.db_path, state_.media_dir, state_.backup_dir}, registry);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started.ok()) << started.error();
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_EQ(read_file(path), "kept") << path;
}

TEST_F(BackupTest, RestoreRefusesASourceThatIsNotARegularFileWithoutWaiting) {
    const fs::path fifo = data() / "pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = data() / "folder.zip";
    fs::create_directories(folder);
    for (const fs::path& source : {fifo, folder, fs::path("/dev/null")}) {
        SCOPED_TRACE(source);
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
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names_of(parse_archive(read_file(real))),
              (std::vector<std::string>{"quirovana.db", "medias/a.webp"}));

    const fs::path fifo = data() / "pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dangling = data() / "dangling.zip";
    fs::create_symlink(data() / "nowhere.zip", dangling);
    const fs::path to_folder = data() / "to-folder.zip";
    fs::create_symlink(state_.backup_dir, to_folder);
    const fs::path to_fifo = data() / "to-fifo.zip";
    fs::create_symlink(fifo, to_fifo);
    for (const fs::path& target : {fifo, dangling, to_folder, to_fifo}) {
        SCOPED_TRACE(target);
        const auto before = listing(data());
        EXPECT_EQ(expect_error(export_backup_to_path(state_, target.string())),
                  "Falha ao criar arquivo ZIP: o destino existe e não é um arquivo comum.");
        EXPECT_EQ(listing(data()), before);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(dangling));
}

// Two shop states, each an archive: a reader running commands throughout a series of restores
// must see one of them whole every time, and no error but a busy database.
TEST_F(BackupTest, CommandsDuringARestoreSeeTheOldOrTheNewDatabase) {
    const fs::path first = dir_.path().parent_path() / (dir_.path().filename().string() + "-1.zip");
    const fs::path second =
        dir_.path().parent_path() / (dir_.path().filename().string() + "-2.zip");
    add_user("ana");
    exec("CREATE TABLE filler (payload BLOB)");
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO filler SELECT randomblob(4000) FROM n");
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, first));
    add_user("bia");
    add_user("caio");
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO filler SELECT randomblob(4000) FROM n");
    expect_ok(create_backup_zip(state_.db_path, state_.media_dir, second));

    std::atomic<bool> stop{false};
    std::map<std::string, int> seen;  // names of all users, or the error text
    std::thread reader([&] {
        while (!stop) {
            const auto users = get_users(state_);
            std::string key;
            if (!users.ok()) {
                key = "error: " + users.error();
            } else {
                for (const auto& user : *users) key += user.name + ",";
            }
            ++seen[key];
        }
    });
    for (int round = 0; round < 6; ++round) {
        const fs::path& archive = round % 2 == 0 ? first : second;
        const auto restored = import_backup_from_path(state_, archive.string());
        EXPECT_TRUE(restored.ok() || restored.error() == "database is locked") << restored.error();
    }
    stop = true;
    reader.join();
    fs::remove(first);
    fs::remove(second);
    for (const auto& [key, times] : seen) {
        EXPECT_TRUE(key == "ana," || key == "ana,bia,caio," || key == "error: database is locked")
            << key << " x" << times;
    }
    EXPECT_EQ(integrity_of(state_.db_path), "ok");
}

// ---- the backup run --------------------------------------------------------------------------

// A loopback HTTP server that answers every request with 204 (or, stalling, never answers) and
// counts connections.
class LoopbackServer {
  public:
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
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int connections() const { return connections_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            ++connections_;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string reply =
                "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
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
    return {url, 3000ms, 1500ms};
}

struct LogRow {
    std::string status, type, path, provider, error, time;
};

class BackupRunTest : public BackupTest {
  protected:
    std::vector<LogRow> logs() {
        db::Connection conn = connect();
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
        return wait_for(perform_backup(state_, type, provider, settings_for(url)));
    }
};

TEST_F(BackupRunTest, OfflineRunSucceedsWithTheOfflineTextAndALogRow) {
    write_file(media("a.webp"), "a");
    fs::remove_all(state_.backup_dir);
    const BackupResult result = expect_ok(run(closed_url()));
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
    EXPECT_EQ(rows[0].time, result.timestamp);
    EXPECT_FALSE(state_.backup_running.get());

    Json json;
    to_json(json, result);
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
    clock_gettime(CLOCK_REALTIME, &replied);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.online_synced);
    EXPECT_EQ(result.error_msg, std::nullopt);
    EXPECT_EQ(server.connections(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(result.filepath.c_str(), &info), 0);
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
    const BackupResult result = expect_ok(
        wait_for(perform_backup(state_, "manual", "local", {server.url(), 400ms, 1500ms})));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.online_synced);
    EXPECT_EQ(result.error_msg, kOffline);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(BackupRunTest, SecondRunIsRefusedWhileOneRunsAndWorksAfterwards) {
    LoopbackServer server;
    auto promise = std::make_shared<std::promise<Result<BackupResult>>>();
    auto first = promise->get_future();
    // The first run is in its 1.5 s wait once start() returns.
    perform_backup(state_, "manual", "local", settings_for(server.url()))
        .start([promise](Result<BackupResult> r) { promise->set_value(std::move(r)); });
    EXPECT_TRUE(state_.backup_running.get());
    EXPECT_EQ(expect_error(run(closed_url())), "Já existe um backup em execução no momento.");
    ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(first.get().ok());
    EXPECT_TRUE(expect_ok(run(closed_url())).success);
    EXPECT_EQ(logs().size(), 2u);  // the refusal logs nothing
}

TEST_F(BackupRunTest, BackupsFolderThatCannotBeCreatedClearsTheFlag) {
    write_file(data() / "blocker", "");
    const fs::path good = state_.backup_dir;
    state_.backup_dir = data() / "blocker" / "backups";
    EXPECT_EQ(expect_error(run(closed_url())), "Not a directory");
    EXPECT_FALSE(state_.backup_running.get());
    EXPECT_TRUE(logs().empty());
    state_.backup_dir = good;
    EXPECT_TRUE(expect_ok(run(closed_url())).success);
}

TEST_F(BackupRunTest, FailedArchiveIsLoggedAsFailedAndMakesNoProbe) {
    LoopbackServer server;
    std::ofstream(media("huge.webp")).close();
    fs::resize_file(media("huge.webp"), (uint64_t{4} << 30) + 1);
    const BackupResult result = expect_ok(run(server.url()));
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.online_synced);
    EXPECT_EQ(result.error_msg, "File too large for a zip archive without ZIP64");
    EXPECT_EQ(server.connections(), 0);
    const auto rows = logs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "failed");
    EXPECT_EQ(rows[0].error, "File too large for a zip archive without ZIP64");
}

TEST_F(BackupRunTest, ValuesOutsideTheLogsChecksReplyAsUsualWithoutARow) {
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
        auto state = std::make_unique<AppState>();
        state->db_path = state_.db_path;
        state->media_dir = state_.media_dir;
        state->backup_dir = state_.backup_dir;
        shared_ = state.get();
        registry_.manage(std::move(state));
    }

    host::Reply call(const std::string& name, const Json& args) {
        auto promise = std::make_shared<std::promise<host::Reply>>();
        auto future = promise->get_future();
        const auto caller = std::this_thread::get_id();
        auto thread_of_answer = std::make_shared<std::thread::id>();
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
        EXPECT_NE(*thread_of_answer, caller);  // answered from a worker
        return reply;
    }

    app::StateRegistry registry_;
    const AppState* shared_ = nullptr;
};

TEST_F(BackupCommandTest, ExportAndImportThroughTheTable) {
    write_file(media("a.webp"), "a");
    const std::string target = (data() / "sub" / "b.zip").string();
    const host::Reply exported = call("export_backup_to_path", {{"targetPath", target}});
    EXPECT_TRUE(exported.ok);
    EXPECT_EQ(exported.json, Json(target).dump());

    write_file(media("a.webp"), "changed");
    const host::Reply restored = call("import_backup_from_path", {{"zipPath", target}});
    EXPECT_TRUE(restored.ok);
    EXPECT_EQ(restored.json, "\"Backup restaurado com sucesso.\"");
    EXPECT_EQ(read_file(media("a.webp")), "a");

    const host::Reply missing = call("import_backup_from_path", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json,
              "\"invalid args `zipPath` for command `import_backup_from_path`: command "
              "import_backup_from_path missing required key zipPath\"");
}

TEST_F(BackupCommandTest, PerformBackupThroughTheTableKeepsTheFlagsRefusals) {
    ASSERT_TRUE(shared_->backup_running.try_set());
    const host::Reply refused =
        call("perform_backup", {{"backupType", "manual"}, {"provider", "local"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"Já existe um backup em execução no momento.\"");
    EXPECT_TRUE(shared_->backup_running.get());  // a refusal leaves the flag as it was
    shared_->backup_running.clear();

    const host::Reply bad = call("perform_backup", {{"backupType", "manual"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json,
              "\"invalid args `provider` for command `perform_backup`: command perform_backup "
              "missing required key provider\"");
    EXPECT_FALSE(shared_->backup_running.get());
}

}  // namespace
