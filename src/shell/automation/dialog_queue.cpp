/*
 * Plays back queued file-dialog answers from a text file. A dialog is first logged to the ".asked"
 * file as a JSON line, then takes the front line of the queue, so it is logged even when no answer
 * is left. The queue is read afresh for each dialog; between calls the answerer holds nothing but
 * the path, so a test can add lines between dialogs.
 */
#include "shell/automation/dialog_queue.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/json.h"

namespace shell::automation {
namespace {

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A missing file has nothing to copy, so it reads as an empty string, the same as an empty
    // queue.
    text << in.rdbuf();
    return text.str();
}

// Takes the first line off the queue; nothing when the queue is empty or missing.
std::optional<std::string> pop_line(const std::filesystem::path& queue) {
    const std::string text = read_all(queue);
    if (text.empty()) return std::nullopt;
    const size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    // With "a\nb\n" the line is "a" and the rest "b\n"; the next call takes "b" and leaves an
    // empty file, which then reads as no answer.
    const std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
    // The rest goes back under a new name first, so that the test never reads a half-written queue.
    const std::filesystem::path staged = queue.string() + ".rest";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out << rest;
        if (!out) {
            std::cerr << "dialog queue: cannot write " << staged << std::endl;
            return std::nullopt;
        }
    }
    std::error_code error;
    std::filesystem::rename(staged, queue, error);
    if (error) std::cerr << "dialog queue: " << error.message() << std::endl;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The kind as the record names it for the test.
const char* kind_name(FileDialogKind kind) {
    switch (kind) {
        case FileDialogKind::open:
            return "open";
        case FileDialogKind::save:
            return "save";
        case FileDialogKind::folder:
            return "folder";
    }
    return "open";
}

void record(const std::filesystem::path& queue, FileDialogKind kind,
            const std::string& options_json) {
    // Parsing with exceptions off: text that is not JSON gives a discarded value instead of a
    // throw.
    nlohmann::json entry = {{"kind", kind_name(kind)},
                            {"options", nlohmann::json::parse(options_json, nullptr, false)}};
    std::ofstream out(queue.string() + ".asked", std::ios::binary | std::ios::app);
    out << entry.dump() << '\n';
}

}  // namespace

FileDialogAnswerer dialog_queue(std::filesystem::path queue) {
    return [queue = std::move(queue)](
               FileDialogKind kind, const std::string& options_json) -> std::optional<std::string> {
        record(queue, kind, options_json);
        std::optional<std::string> line = pop_line(queue);
        if (!line || *line == kCancelAnswer) return std::nullopt;
        return line;
    };
}

FileDialogAnswerer dialog_queue_from_environment() {
    const char* queue = std::getenv(kDialogQueueVariable);
    // An empty function tests false, which makes show_dialog open the real dialog.
    if (queue == nullptr || *queue == '\0') return {};
    return dialog_queue(queue);
}

}  // namespace shell::automation
