#include "shell/automation/print_to_pdf.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "shell/gobject.h"

namespace shell::automation {
namespace {

// A page under WebDriver control never reaches the web view's print request: WebKit turns
// window.print() into a no-op there so that no dialog can stall a session. The test build
// therefore routes the call to this message handler, which prints the view itself.
constexpr const char* kMessageHandler = "quirovanaPrintToPdf";
constexpr const char* kPrintScript =
    "window.print = () => window.webkit.messageHandlers.quirovanaPrintToPdf.postMessage(null);";

struct PrintTarget {
    WebKitWebView* view;  // outlives the content manager's handlers
    std::string pdf_path;
};

// One print request's output: written under a temporary name, renamed when the job has finished,
// so a reader never sees a half-written file.
struct PdfJob {
    std::string partial_path;
    std::string final_path;
    bool failed = false;
};

// Destroy notifications of the signal data, run when the signal's owner goes.
void delete_job(gpointer job, GClosure*) {
    delete static_cast<PdfJob*>(job);
}

void delete_target(gpointer target, GClosure*) {
    delete static_cast<PrintTarget*>(target);
}

void handle_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PdfJob*>(data);
    job->failed = true;
    g_printerr("print to %s failed: %s\n", job->final_path.c_str(),
               error != nullptr ? error->message : "unknown error");
}

// Ends the job; drops the reference that kept the operation alive while it printed.
void handle_finished(WebKitPrintOperation* operation, gpointer data) {
    const auto kept_alive = GObjectPtr<WebKitPrintOperation>::adopt(operation);
    auto* job = static_cast<PdfJob*>(data);
    if (job->failed) {
        std::remove(job->partial_path.c_str());
    } else if (std::rename(job->partial_path.c_str(), job->final_path.c_str()) != 0) {
        g_printerr("cannot move the printout to %s\n", job->final_path.c_str());
    }
}

// Prints the view to the PDF file through GTK's "Print to File" printer, without a dialog.
void print_view(const PrintTarget& target) {
    auto job = std::make_unique<PdfJob>(PdfJob{target.pdf_path + ".part", target.pdf_path});
    std::remove(job->final_path.c_str());

    GErrorHolder error;
    const std::string uri =
        take_gstring(g_filename_to_uri(job->partial_path.c_str(), nullptr, error.out()));
    if (uri.empty()) {
        g_printerr("cannot print to %s: %s\n", target.pdf_path.c_str(), error.message().c_str());
        return;
    }

    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());

    // A4, the paper of the shop's printers.
    auto page_setup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    std::unique_ptr<GtkPaperSize, decltype(&gtk_paper_size_free)> a4(
        gtk_paper_size_new(GTK_PAPER_NAME_A4), &gtk_paper_size_free);
    gtk_page_setup_set_paper_size_and_default_margins(page_setup.get(), a4.get());

    // Owned until "finished", which always follows the print call, failed or not.
    WebKitPrintOperation* operation = webkit_print_operation_new(target.view);
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page_setup.get());
    g_signal_connect(operation, "failed", G_CALLBACK(handle_failed), job.get());
    g_signal_connect_data(operation, "finished", G_CALLBACK(handle_finished), job.release(),
                          delete_job, GConnectFlags(0));
    webkit_print_operation_print(operation);
}

// The page called window.print().
void handle_print_message(WebKitUserContentManager*, gpointer, gpointer data) {
    print_view(*static_cast<const PrintTarget*>(data));
}

}  // namespace

void print_to_pdf(WebKitWebView* view, std::string pdf_path) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (!webkit_user_content_manager_register_script_message_handler(content, kMessageHandler)) {
        g_printerr("cannot register the print-to-PDF handler\n");
        return;
    }
    const std::string signal = std::string("script-message-received::") + kMessageHandler;
    g_signal_connect_data(content, signal.c_str(), G_CALLBACK(handle_print_message),
                          new PrintTarget{view, std::move(pdf_path)}, delete_target,
                          GConnectFlags(0));
    const auto script = UserScriptPtr::adopt(
        webkit_user_script_new(kPrintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace shell::automation
