// Child processes for the end-to-end tests: started with their own environment and output
// files, waited for with a time-out, and killed (with their process group) when dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessOptions {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;  // added to (or replacing in) the current environment
    std::filesystem::path stdout_file;       // empty: /dev/null
    std::filesystem::path stderr_file;
};

class Process {
  public:
    explicit Process(const ProcessOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code, or nullopt when the time-out passed first. A signal gives 128 + signal.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    void kill_all();

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

// Runs a program to its end; its standard output as text. Throws with its standard error when it
// fails or outlasts `timeout`.
std::string run_to_end(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Polls `condition` every `interval` until it holds (true) or `timeout` has passed (false).
bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20));

// A TCP port nobody listens on right now.
int free_port();

// The whole file as text ("" when it cannot be read).
std::string read_text(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with its content when dropped.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace e2e
