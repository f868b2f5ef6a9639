// The start-up step's platform-free part: the data folder, the database and the shared state.
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_state.h"
#include "commands/backup/backup_archives.h"
#include "host/dispatch.h"
#include "host/setup.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::expect_ok;
using testing_support::TempDir;

// Both passes use the same path, whose parent does not exist at first: the first must create the
// whole chain, and the second must accept the folders and the database it finds there. Each pass
// has a registry of its own, so the state checked in the second cannot be left over from the
// first.
TEST(StartupStep, FirstAndLaterRunsPrepareTheSameFolder) {
    TempDir dir;
    const fs::path data = dir.path() / "nested" / "br.com.quirovana.app";
    for (int run = 0; run < 2; ++run) {
        auto paths = host::prepare_data_folder(data);
        ASSERT_TRUE(paths.ok()) << paths.error();
        EXPECT_EQ(paths->db_path, data / "quirovana.db");
        EXPECT_TRUE(fs::is_directory(paths->media_dir));
        EXPECT_TRUE(fs::is_directory(paths->backup_dir));
        app::StateRegistry states;
        const Status status = host::init_app_state(*paths, states);
        ASSERT_TRUE(status.ok()) << status.error();
        const app::AppState* state = states.get<app::AppState>();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->media_dir, data / "medias");
        EXPECT_EQ(state->backup_dir, data / "backups");
        // Only the path is compared here; unlike the media and backup folders, nothing checks that
        // this one exists on disk.
        EXPECT_EQ(state->tile_dir, data / "tiles");
        EXPECT_FALSE(state->backup_running.get());
    }
    EXPECT_TRUE(fs::is_regular_file(data / "quirovana.db"));
}

TEST(StartupStep, AFileInPlaceOfAFolderFailsWithItsText) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"", "Falha ao criar diretório AppData: "},
        {"medias", "Falha ao criar diretório de mídias: "},
        {"backups", "Falha ao criar diretório de backups: "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path data = dir.path() / "app";
        // A case without a file name puts the plain file at the data path itself. The others need
        // a real data folder first, so that the failure comes from the subfolder.
        if (*c.file == '\0') {
            std::ofstream(data) << "x";
        } else {
            fs::create_directories(data);
            std::ofstream(data / c.file) << "x";
        }
        auto paths = host::prepare_data_folder(data);
        ASSERT_FALSE(paths.ok()) << c.message;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. The size check after it proves that some text follows the prefix.
        EXPECT_EQ(paths.error().rfind(c.message, 0), 0u) << paths.error();
        EXPECT_GT(paths.error().size(), std::string(c.message).size()) << "no system error";
    }
}

TEST(StartupStep, ADatabaseThatCannotBeOpenedRegistersNothing) {
    TempDir dir;
    auto paths = host::prepare_data_folder(dir.path());
    ASSERT_TRUE(paths.ok());
    // This has to come after prepare_data_folder, which supplies the path and is expected to
    // succeed; only the opening of the database may fail.
    fs::create_directories(paths->db_path);  // a folder where the file should be
    app::StateRegistry states;
    const Status status = host::init_app_state(*paths, states);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().rfind("Erro na inicialização do banco: ", 0), 0u) << status.error();
    EXPECT_EQ(states.get<app::AppState>(), nullptr);
}

// A stand-in for the shell.
class FakeApp : public app::AppHandle {
  public:
    explicit FakeApp(fs::path data) : data_(std::move(data)) {}
    Result<fs::path> app_data_dir() const override { return data_; }
    app::StateRegistry& states() override { return states_; }
    // Keeps the label for the test to compare and reports success, so the step sees a window that
    // exists.
    bool maximize_window(std::string_view label) override {
        maximized_ = std::string(label);
        return true;
    }
    fs::path data_;
    app::StateRegistry states_;
    std::string maximized_;
};

// The whole step against a stand-in for the shell: registers the state, maximizes `main` and,
// on a first start, leaves the first automatic backup running in the background.
TEST(StartupStep, RunsInOrderAndSaysItIsReady) {
    TempDir dir;
    FakeApp app(dir.path() / "br.com.quirovana.app");
    testing::internal::CaptureStdout();
    const Status status = host::setup_app(app);
    const std::string out = testing::internal::GetCapturedStdout();
    // The background backup uses the folder and the state, both of which end with this test.
    // Waiting before the first ASSERT matters because a failed ASSERT returns at once, and the
    // archive count below needs the backup finished.
    host::wait_for_tasks();
    ASSERT_TRUE(status.ok()) << status.error();
    const app::AppState* state = app.states_.get<app::AppState>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(app.maximized_, "main");
    EXPECT_TRUE(out.ends_with("Backend Quirovana pronto.\n")) << out;
    EXPECT_EQ(expect_ok(commands::backup_archives::automatic_archives(state->backup_dir)).size(),
              1u);
}

TEST(StartupStepDeathTest, AFolderFailureEndsTheProcessWith101) {
    TempDir dir;
    fs::create_directories(dir.path() / "app");
    std::ofstream(dir.path() / "app" / "medias") << "x";
    FakeApp app(dir.path() / "app");
    // EXPECT_EXIT runs the statement in a child process, so the exit does not stop the test
    // program. The text is matched against what the child wrote to stderr.
    EXPECT_EXIT((void)host::setup_app(app), testing::ExitedWithCode(101),
                "Falha ao criar diretório de mídias: ");
}

}  // namespace
