/*
 * Starts programs with fork and execve, each as leader of its own process group, so that kill_all
 * reaches its helpers too. wait_for is the one place that collects the child's status; it keeps
 * the result in exit_code_, and running, kill_all and run_to_end all rely on it. run_to_end puts a
 * Process and a TempFolder together to capture output through files.
 */
#include "process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

Process::Process(const ProcessOptions& options) {
    std::map<std::string, std::string> env;
    for (char** item = environ; *item != nullptr; ++item) {
        const std::string entry = *item;
        const size_t eq = entry.find('=');
        // Split at the first "=", so a value may contain more of them: "A=b=c" gives A the value
        // "b=c".
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : options.env) env[key] = value;
    std::vector<std::string> env_strings;
    for (const auto& [key, value] : env) env_strings.push_back(key + "=" + value);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setpgid(0, 0);
        auto redirect = [](const std::filesystem::path& file, int fd) {
            const std::string path = file.empty() ? "/dev/null" : file.string();
            const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, fd);
        };
        redirect(options.stdout_file, STDOUT_FILENO);
        redirect(options.stderr_file, STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // execve does not search PATH, so argv[0] has to be a path to the program. It returns only
        // on failure.
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output copied from the parent. A program that
        // could not be started thus shows up as exit code 127.
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(pid_, pid_);
}

Process::~Process() {
    kill_all();
}

bool Process::running() {
    return !wait_for(std::chrono::milliseconds(0)).has_value();
}

std::optional<int> Process::wait_for(std::chrono::milliseconds timeout) {
    // A child can be collected only once, so later calls must answer from the stored code.
    if (exit_code_) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Death by SIGKILL (9) gives 137, for example.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code_;
        }
        // Checked after waitpid, so a zero time-out still looks once; running depends on that.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Process::kill_all() {
    // Makes a second call harmless, as when the destructor follows an explicit kill_all: pid_ is
    // -1 by then, and negating it would address process 1.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    // The leader gets two seconds to end on SIGTERM before the group is killed outright.
    if (!exit_code_ && !wait_for(std::chrono::milliseconds(2000))) {
        ::kill(-pid_, SIGKILL);
        wait_for(std::chrono::milliseconds(2000));
    }
    ::kill(-pid_, SIGKILL);  // what is left of the group (helper processes)
    pid_ = -1;
}

std::string run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    TempFolder folder;
    const auto out = folder.path() / "out";
    const auto err = folder.path() / "err";
    // Declared after the folder, so it is destroyed first: the program is killed before its output
    // files are removed.
    Process program({.argv = argv, .env = {}, .stdout_file = out, .stderr_file = err});
    const auto code = program.wait_for(timeout);
    // An empty optional also differs from 0, so a time-out lands here too.
    if (code != 0) {
        throw std::runtime_error(argv[0] + " failed (" +
                                 (code ? std::to_string(*code) : "time-out") +
                                 "): " + read_text(err));
    }
    return read_text(out);
}

bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero
    // time-out.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname then reads back.
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quirovana-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
