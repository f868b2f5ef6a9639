/*
 * Gives tests a throwaway data folder with an initialised database, and ways to query it and run
 * commands against it. SetUp fills state_ with paths inside the temporary directory, and the
 * database helpers then open a fresh connection to that path on every call. call_command instead
 * copies the paths into a registry of its own, dispatches the command and blocks until its answer
 * and any work it started are done.
 */
#include "test_support.h"

#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>

#include <cstdlib>
#include <future>
#include <memory>

#include "host/dispatch.h"

namespace testing_support {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quirovana-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so pattern holds the real name
    // only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void DataFolderTest::SetUp() {
    state_.db_path = dir_.path() / "quirovana.db";
    state_.media_dir = dir_.path() / "medias";
    state_.backup_dir = dir_.path() / "backups";
    std::filesystem::create_directories(state_.media_dir);
    std::filesystem::create_directories(state_.backup_dir);
    ::testing::internal::CaptureStdout();
    // What init_db prints is captured and dropped. The status is checked only after the capture
    // has ended.
    const Status status = db::init_db(state_.db_path);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.ok()) << status.error();
}

db::Connection DataFolderTest::connect() const {
    return expect_ok(db::open_connection(state_.db_path));
}

void DataFolderTest::exec(const std::string& sql) const {
    db::Connection conn = connect();
    char* message = nullptr;
    const int rc = sqlite3_exec(conn.handle(), sql.c_str(), nullptr, nullptr, &message);
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
}

std::string DataFolderTest::scalar(const std::string& sql) const {
    db::Connection conn = connect();
    db::Statement stmt = expect_ok(conn.prepare(sql));
    if (!expect_ok(stmt.step())) return "<no row>";
    auto value = stmt.optional_text(0);
    if (value.ok()) return value->value_or("NULL");
    // Integers are told from reals by asking for int64 as well; a real such as 2.5 comes back as
    // 2.500000.
    auto real = stmt.real(0);
    if (real.ok()) {
        auto integer = stmt.int64(0);
        return integer.ok() ? std::to_string(*integer) : std::to_string(*real);
    }
    return "<blob>";
}

int64_t DataFolderTest::count(const std::string& table) const {
    return std::stoll(scalar("SELECT COUNT(*) FROM " + table));
}

void manage_copy(app::StateRegistry& registry, const app::AppState& state) {
    // Only the four paths are carried over; everything else in the new state, such as
    // backup_running, starts at its default.
    auto copy = std::make_unique<app::AppState>();
    copy->db_path = state.db_path;
    copy->media_dir = state.media_dir;
    copy->backup_dir = state.backup_dir;
    copy->tile_dir = state.tile_dir;
    registry.manage(std::move(copy));
}

host::Reply call_command(const app::AppState& state, const std::string& name,
                         const std::string& json_args) {
    app::StateRegistry registry;
    manage_copy(registry, state);
    // A task command answers later from a worker, which also reads the registry: wait for its
    // reply before either goes out of scope.
    auto reply = std::make_shared<std::promise<host::Reply>>();
    std::future<host::Reply> answered = reply->get_future();
    const bool handled = host::dispatch_command(
        host::Call{name, nlohmann::json::parse(json_args)},
        [reply](host::Reply r) { reply->set_value(std::move(r)); }, registry);
    // A declined call never uses the responder, so waiting on the future here would block forever.
    if (!handled) return {false, "<declined>"};
    host::Reply answer = answered.get();
    // A command may leave work running with the state (a closing's automatic backup).
    host::wait_for_tasks();
    return answer;
}

}  // namespace testing_support
