/*
 * Reads process facts from Linux's /proc as plain text. process_tree collects parent links once
 * and grows the tree from them; find_in_tree then looks through that tree by command name, and
 * pss_mib adds up what process_figures reads. Processes may exit between two reads, so a failed
 * read gives an empty result or is passed over instead of throwing.
 */
#include "proc_stats.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace e2e {
namespace {

std::string proc_file(int pid, const char* leaf) {
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// The value after `key` in a "Key: value" file such as status or smaps_rollup.
std::optional<long> field(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    std::string word;
    while (file >> word) {
        // The whole word must match, colon included, so "Pss:" does not stop at "Pss_Anon:". From
        // "Pss: 2048 kB" the value is 2048 and the unit stays unread.
        if (word == key) {
            long value = 0;
            if (file >> value) return value;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int count_entries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    // -1 tells an unreadable folder from an empty one, which gives 0.
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

std::set<int> process_tree(int root) {
    std::map<int, int> parent_of;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            // atoi gives 0 for entries such as "self", which leaves the numeric process folders.
            if (pid <= 0) continue;
            std::ifstream stat(proc_file(pid, "stat"));
            std::string line;
            std::getline(stat, line);
            // The command name stands in parentheses and may hold blanks or parentheses itself, so
            // the fields are read after the last one: "12 (a) b) S 1" leaves "S 1", state S and
            // parent 1.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int ppid;
            if (rest >> state >> ppid) parent_of[pid] = ppid;
        }
        closedir(proc);
    }
    std::set<int> tree = {root};
    // The map runs in pid order, and a child can have a lower pid than its parent. With root 50,
    // 20 under 50 and 10 under 20, the first pass adds 20, the second adds 10 and the third adds
    // nothing, which ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent_of) {
            if (tree.count(ppid) && tree.insert(pid).second) grew = true;
        }
    }
    return tree;
}

std::string command_name(int pid) {
    std::ifstream comm(proc_file(pid, "comm"));
    std::string name;
    std::getline(comm, name);
    return name;
}

std::optional<int> find_in_tree(int root, const std::string& prefix) {
    for (int pid : process_tree(root)) {
        // The set is sorted, so the lowest matching pid wins; the root itself is never returned.
        if (pid != root && command_name(pid).starts_with(prefix)) return pid;
    }
    return std::nullopt;
}

std::optional<std::string> environment_value(int pid, const std::string& name) {
    std::ifstream file(proc_file(pid, "environ"), std::ios::binary);
    const std::string prefix = name + "=";
    // Entries end in a zero byte, not a newline. The "=" in the prefix keeps a longer name with
    // the same start from matching.
    for (std::string entry; std::getline(file, entry, '\0');) {
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

std::optional<ProcessFigures> process_figures(int pid) {
    const auto pss = field(proc_file(pid, "smaps_rollup"), "Pss:");
    const auto anon = field(proc_file(pid, "smaps_rollup"), "Pss_Anon:");
    const auto threads = field(proc_file(pid, "status"), "Threads:");
    const int fds = count_entries(proc_file(pid, "fd"));
    if (!pss || !anon || !threads || fds < 0) return std::nullopt;
    // The kernel reports kB, so 2048 becomes 2.0 MiB.
    return ProcessFigures{*pss / 1024.0, *anon / 1024.0, fds, static_cast<int>(*threads)};
}

double pss_mib(const std::set<int>& pids) {
    double total = 0;
    for (int pid : pids) {
        if (auto figures = process_figures(pid)) total += figures->pss_mib;
    }
    return total;
}

}  // namespace e2e
