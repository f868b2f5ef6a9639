// Closing the window while a backup task runs: the user's way out must neither crash the program
// nor leave the data half old and half new.
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 30;
constexpr size_t kPhotoBytes = 4u << 20;  // 120 MB in all: the restore runs for a while

// Bytes that do not compress, different for each photo and version.
std::string noise(uint64_t seed, size_t size) {
    std::string out(size, '\0');
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::memcpy(&out[i], &z, 8);
    }
    return out;
}

std::string photo_name(int i) {
    return "foto-" + std::to_string(i) + ".webp";
}

class ClosingTest : public AppTest {
  protected:
    fs::path media() const { return home_.app_data() / "medias"; }

    // Writes every photo as `version`; returns each one's hash.
    std::vector<size_t> write_photos(int version) {
        std::vector<size_t> hashes;
        for (int i = 0; i < kPhotos; ++i) {
            const std::string bytes = noise(version * 1000 + i, kPhotoBytes);
            std::ofstream(media() / photo_name(i), std::ios::binary | std::ios::trunc) << bytes;
            hashes.push_back(std::hash<std::string>{}(bytes));
        }
        return hashes;
    }

    std::vector<size_t> photo_hashes() const {
        std::vector<size_t> hashes;
        for (int i = 0; i < kPhotos; ++i) {
            hashes.push_back(std::hash<std::string>{}(read_text(media() / photo_name(i))));
        }
        return hashes;
    }

    // Every name directly in the data folder and the media folder, but the database's journals,
    // which any command may make.
    std::set<std::string> names_in_data() const {
        std::set<std::string> names;
        for (const fs::path& folder : {home_.app_data(), media()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().string();
                if (!name.ends_with("-journal") && !name.ends_with("-wal") &&
                    !name.ends_with("-shm")) {
                    names.insert(name);
                }
            }
        }
        return names;
    }

    // A wrapper that runs the test build and records what the driver does not report: its exit
    // code and its standard error.
    fs::path recording_wrapper() const {
        const fs::path script = home_.root() / "run-and-record.sh";
        std::ofstream(script) << "#!/bin/sh\n'" << test_binary().string() << "' \"$@\" 2>'"
                              << err_file().string() << "'\necho $? >'" << exit_file().string()
                              << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    fs::path exit_file() const { return home_.root() / "program.exit"; }
    fs::path err_file() const { return home_.root() / "program.err"; }

    std::vector<std::string> client_names() {
        std::vector<std::string> names;
        for (const Json& client : must(*web_, "get_clients")) names.push_back(client["name"]);
        return names;
    }
};

// The window closes while a restore is extracting a 120 MB archive: the restore the user asked
// for completes, the process then ends with 0 and nothing on standard error tells of a crash,
// and the next start finds the archive's data whole, database and photos alike.
TEST_F(ClosingTest, ClosingDuringARestoreLeavesTheRestoredDataWhole) {
    must(*web_, "create_client", {{"name", "Cliente do Backup"}, {"phone", "11 90000-0001"}});
    const std::vector<size_t> archived = write_photos(1);
    const fs::path archive = home_.root() / "backup.zip";
    const BridgeOutcome exported =
        web_->invoke("export_backup_to_path", {{"targetPath", archive.string()}}, 120s);
    ASSERT_TRUE(exported.ok) << exported.value.dump();
    // The live data moves on: a later client, every photo rewritten.
    must(*web_, "create_client", {{"name", "Cliente Posterior"}, {"phone", "11 90000-0002"}});
    const std::vector<size_t> later = write_photos(2);
    ASSERT_NE(archived, later);

    web_->delete_session();
    start_program(recording_wrapper());
    const std::set<std::string> before = names_in_data();
    web_->execute(
        "window.__QUIROVANA_IPC__.invoke('import_backup_from_path', {zipPath: "
        "arguments[0]}); return null;",
        Json::array({archive.string()}));
    // The restore is under way once its first staged file shows beside the data.
    ASSERT_TRUE(poll_until([&] { return names_in_data() != before; }, 30s, 2ms))
        << "the restore did not start";
    ASSERT_TRUE(close_window(shared_display(), kWindowTitle));

    ASSERT_TRUE(poll_until([&] { return !read_text(exit_file()).empty(); }, 60s))
        << "the program did not end";
    EXPECT_EQ(read_text(exit_file()), "0\n");
    const std::string err = read_text(err_file());
    for (const char* crash : {"Sanitizer", "runtime error", "terminate called", "Segmentation",
                              "Aborted", "core dumped"}) {
        EXPECT_TRUE(err.find(crash) == std::string::npos) << "standard error: " << err;
    }

    try {
        web_->delete_session();
    } catch (const WebDriverError&) {
        // The program is gone already; the session may have gone with it.
    }
    start_program(test_binary());
    EXPECT_EQ(client_names(), std::vector<std::string>{"Cliente do Backup"});
    EXPECT_TRUE(photo_hashes() == archived) << "the photos are not the archive's";
}

}  // namespace
}  // namespace e2e
