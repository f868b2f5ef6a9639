// Test build only: the page's print call writes straight to a PDF file, with no dialog, so an
// end-to-end test can read what the printer would have received.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell::automation {

// The environment variable that names the PDF file; the hook stays off while it is unset.
inline constexpr const char* kPrintToPdfVariable = "QUIROVANA_E2E_PRINT_PDF";

// Makes the page's window.print() print `view` to `pdf_path` (A4, under the page's print rules).
// The file appears under that name only once complete; a failure is written to standard error.
void print_to_pdf(WebKitWebView* view, std::string pdf_path);

}  // namespace shell::automation
