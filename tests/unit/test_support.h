// Fixtures shared by the unit tests: a temporary data folder with a migrated database.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/state_registry.h"
#include "common/result.h"
#include "db/db.h"
#include "host/call.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A data folder laid out as the start-up step leaves it: database migrated, medias and backups.
class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;

    db::Connection connect() const;
    // Runs one statement (with no parameters) on a fresh connection; fails the test on error.
    void exec(const std::string& sql) const;
    // First column of the first row of `sql` as text ("NULL" for null).
    std::string scalar(const std::string& sql) const;
    int64_t count(const std::string& table) const;

    TempDir dir_;
    app::AppState state_;
};

// Registers a state with `state`'s paths, as the start-up step registers the program's own.
void manage_copy(app::StateRegistry& registry, const app::AppState& state);

// Calls a UI command the way the page does: by name, with a JSON text of arguments, through the
// command table, and waits for whatever it left running. A name that no command has gives
// {false, "<declined>"}.
host::Reply call_command(const app::AppState& state, const std::string& name,
                         const std::string& json_args);

// Unwraps a Result inside a test, failing with its error text.
template <class T>
T expect_ok(Result<T> result) {
    if (!result.ok()) {
        ADD_FAILURE() << "unexpected error: " << result.error();
        throw std::runtime_error(result.error());
    }
    return std::move(result).value();
}

template <class T>
std::string expect_error(const Result<T>& result) {
    EXPECT_FALSE(result.ok()) << "expected an error";
    return result.ok() ? std::string() : result.error();
}

}  // namespace testing_support
