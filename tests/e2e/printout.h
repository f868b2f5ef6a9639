// Reading what the test build printed: the PDF's text (poppler's pdftotext) and a picture of its
// first page (pdftoppm), for tests of the printed reports.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace e2e {

// Waits until `pdf` exists (the print hook renames it into place once complete).
bool wait_for_printout(const std::filesystem::path& pdf, std::chrono::milliseconds timeout);

// The PDF's text in reading order with its layout kept; throws when pdftotext fails.
std::string pdf_text(const std::filesystem::path& pdf);

// The number of pages; throws when pdfinfo fails.
int pdf_page_count(const std::filesystem::path& pdf);

// Renders page 1 to `png` at 100 dpi; throws when pdftoppm fails.
void render_first_page(const std::filesystem::path& pdf, const std::filesystem::path& png);

}  // namespace e2e
