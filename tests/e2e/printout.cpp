/*
 * Runs the poppler command-line tools on a printed PDF through run_to_end, which throws when a
 * tool exits with a non-zero code or outlasts the default 60 seconds. Callers wait with
 * wait_for_printout first, because the tools need the file to be there.
 */
#include "printout.h"

#include <regex>
#include <stdexcept>

#include "process.h"

namespace e2e {

bool wait_for_printout(const std::filesystem::path& pdf, std::chrono::milliseconds timeout) {
    return poll_until([&] { return std::filesystem::exists(pdf); }, timeout);
}

std::string pdf_text(const std::filesystem::path& pdf) {
    return run_to_end({"/usr/bin/pdftotext", "-layout", "-enc", "UTF-8", pdf.string(), "-"});
}

int pdf_page_count(const std::filesystem::path& pdf) {
    const std::string info = run_to_end({"/usr/bin/pdfinfo", pdf.string()});
    std::smatch match;
    // A line such as "Pages:   3" yields 3.
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) {
        throw std::runtime_error("pdfinfo names no page count: " + info);
    }
    return std::stoi(match[1]);
}

void render_first_page(const std::filesystem::path& pdf, const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    // -singlefile writes <root>.png without a page number.
    std::filesystem::path root = png;
    // For out/a.png the tool gets out/a and adds the extension itself.
    root.replace_extension();
    run_to_end({"/usr/bin/pdftoppm", "-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile",
                pdf.string(), root.string()});
}

}  // namespace e2e
