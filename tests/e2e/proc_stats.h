// The program's processes as /proc shows them: the tree under a process, each process's kind
// (the program, WebKit's web or network process) and its figures (PSS, open files, threads).
#pragma once

#include <optional>
#include <set>
#include <string>

namespace e2e {

// `root` and every process descended from it.
std::set<int> process_tree(int root);

// The process's command name (/proc/PID/comm, cut by the kernel at 15 characters); "" when gone.
std::string command_name(int pid);

// The first process of the tree under `root` whose command name starts with `prefix`.
std::optional<int> find_in_tree(int root, const std::string& prefix);

// The value of an environment variable of the running process.
std::optional<std::string> environment_value(int pid, const std::string& name);

inline constexpr const char* kWebProcessName = "WebKitWebProces";
inline constexpr const char* kNetworkProcessName = "WebKitNetworkPr";

struct ProcessFigures {
    double pss_mib = 0;  // proportional set size (smaps_rollup)
    // Its anonymous part: the process's own heap, without its share of the libraries and fonts,
    // which moves with what other processes map.
    double anon_mib = 0;
    int fds = 0;         // open file descriptors
    int threads = 0;
};

// Nothing when the process has gone (or cannot be read).
std::optional<ProcessFigures> process_figures(int pid);

// PSS of every process in `pids` together, in MiB.
double pss_mib(const std::set<int>& pids);

}  // namespace e2e
