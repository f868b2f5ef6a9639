#include "printout.h"

#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Runs a poppler tool to completion; its standard output as text.
std::string run_tool(const std::vector<std::string>& argv) {
    TempFolder folder;
    const auto out = folder.path() / "out";
    const auto err = folder.path() / "err";
    Process tool({.argv = argv, .env = {}, .stdout_file = out, .stderr_file = err});
    const auto code = tool.wait_for(30s);
    if (code != 0) {
        throw std::runtime_error(argv[0] + " failed (" +
                                 (code ? std::to_string(*code) : "time-out") +
                                 "): " + read_text(err));
    }
    return read_text(out);
}

}  // namespace

bool wait_for_printout(const std::filesystem::path& pdf, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(pdf)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string pdf_text(const std::filesystem::path& pdf) {
    return run_tool({"/usr/bin/pdftotext", "-layout", "-enc", "UTF-8", pdf.string(), "-"});
}

int pdf_page_count(const std::filesystem::path& pdf) {
    const std::string info = run_tool({"/usr/bin/pdfinfo", pdf.string()});
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) {
        throw std::runtime_error("pdfinfo names no page count: " + info);
    }
    return std::stoi(match[1]);
}

void render_first_page(const std::filesystem::path& pdf, const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    // -singlefile writes <root>.png without a page number.
    std::filesystem::path root = png;
    root.replace_extension();
    run_tool({"/usr/bin/pdftoppm", "-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile",
              pdf.string(), root.string()});
}

}  // namespace e2e
