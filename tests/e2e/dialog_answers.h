// Answers for the test build's native file dialogs, written ahead of the page asking for them,
// and the record of what the page asked for.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "process.h"
#include "webdriver.h"

namespace e2e {

// The queue that the test build's file dialogs answer from (one line per dialog: a path, or
// "<cancel>"; see TestHome::dialog_queue), and the record of what the page asked for.
class DialogAnswers {
  public:
    explicit DialogAnswers(std::filesystem::path queue) : queue_(std::move(queue)) {}

    void choose(const std::filesystem::path& path) { append(path.string()); }
    void cancel() { append("<cancel>"); }

    // Waits until `count` dialogs have been asked for (and so answered).
    void wait_for_asked(size_t count, std::chrono::milliseconds timeout = 10s) const {
        if (!poll_until([&] { return asked().size() >= count; }, timeout)) {
            throw std::runtime_error("the page asked for no dialog");
        }
    }

    // Every dialog asked so far, in order: {"kind": "open"|"save", "options": {...}}.
    Json asked() const {
        Json list = Json::array();
        std::istringstream lines(read_text(queue_.string() + ".asked"));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) list.push_back(Json::parse(line));
        }
        return list;
    }

  private:
    // Written whole under a new name and moved in place, so the program never reads half a line.
    void append(const std::string& line) {
        const std::string text = read_text(queue_) + line + "\n";
        const std::filesystem::path staged = queue_.string() + ".new";
        std::ofstream(staged, std::ios::binary | std::ios::trunc) << text;
        std::filesystem::rename(staged, queue_);
    }

    std::filesystem::path queue_;
};

}  // namespace e2e
