// Steps of the end-to-end tests of the services and settings views: answers for the test build's
// file dialogs, an administrator's session, the page's confirm dialog, and a look into a zip
// archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {

// The queue that the test build's file dialogs answer from (one line per dialog: a path, or
// "<cancel>"), and the record of what the page asked for.
class DialogAnswers {
  public:
    explicit DialogAnswers(std::filesystem::path queue) : queue_(std::move(queue)) {}

    void choose(const std::filesystem::path& path) { append(path.string()); }
    void cancel() { append("<cancel>"); }

    // Waits until `count` dialogs have been asked for (and so answered).
    void wait_for_asked(size_t count, std::chrono::milliseconds timeout = 10s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (asked().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the page asked for no dialog");
            }
            std::this_thread::sleep_for(20ms);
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

// Polls `script` like WebDriver::wait_until, also while the page reloads (a script cut off by the
// navigation counts as not yet).
inline void wait_across_reload(WebDriver& web, const std::string& script,
                               std::chrono::milliseconds timeout = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        try {
            const Json value = web.execute(script);
            if (!value.is_null() && value != false) return;
        } catch (const WebDriverError&) {
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw WebDriverError("timed out waiting for: " + script);
        }
        std::this_thread::sleep_for(20ms);
    }
}

// The text of the page's confirm dialog once it shows.
inline std::string wait_for_confirm(WebDriver& web, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        try {
            return web.alert_text();
        } catch (const WebDriverError&) {
            if (std::chrono::steady_clock::now() > deadline) throw;
            std::this_thread::sleep_for(20ms);
        }
    }
}

// Calls a command through the page's bridge; fails the test on a refusal.
inline Json call(WebDriver& web, const std::string& command, const Json& args = Json::object()) {
    const BridgeOutcome outcome = web.invoke(command, args);
    if (!outcome.ok) {
        ADD_FAILURE() << command << ": " << outcome.value.dump();
        return nullptr;
    }
    return outcome.value;
}

// Creates the owner profile through the bridge and logs in as the user does: tile, PIN, button.
// Returns the owner's id.
inline std::string log_in_as_owner(WebDriver& web, const std::string& name = "Lumo Varest",
                                   const std::string& pin = "2468") {
    const Json owner = call(web, "create_user",
                            {{"name", name}, {"pin", pin}, {"role", "admin"}, {"avatarUrl", nullptr}});
    // The page read the empty profile list at its start: load it again to see the new owner.
    web.execute("window.beforeReload = true; setTimeout(() => location.reload()); return null;");
    wait_across_reload(web, "return !window.beforeReload && document.readyState === 'complete';");
    log_in_from_grid(web, name, pin);
    return owner.value("id", "");
}

// The entry names of a zip archive read from its central directory; throws when the file is no
// complete archive (no end record, or a directory that does not add up).
inline std::vector<std::string> zip_entry_names(const std::filesystem::path& archive) {
    const std::string data = read_text(archive);
    const auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(data.at(at))) |
               static_cast<uint32_t>(static_cast<uint8_t>(data.at(at + 1))) << 8;
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t end = data.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > data.size()) {
        throw std::runtime_error("no end of central directory");
    }
    const size_t count = u16(end + 10);
    size_t at = u32(end + 16);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        if (data.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) {
            throw std::runtime_error("broken central directory");
        }
        const size_t name_length = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const size_t local = u32(at + 42);
        if (data.compare(local, 4, std::string("PK\x03\x04", 4)) != 0) {
            throw std::runtime_error("entry without its local header");
        }
        names.push_back(data.substr(at + 46, name_length));
        at += 46 + name_length + extra + comment;
    }
    if (at != end) throw std::runtime_error("central directory size does not add up");
    return names;
}

}  // namespace e2e
