#include "shell/file_dialogs.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gobject.h"
#include "shell_core/dialog_choice.h"

namespace shell {
namespace {

// What the reply needs once show_dialog has returned; it lives as long as the "response"
// connection.
struct DialogCall {
    host::Responder respond;
    bool multiple = false;
};

std::string string_or_empty(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "zip" matches "*.zip", "*.ZIP" and every other case mix.
std::string any_case_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        // The ASCII-only functions ignore the locale. Digits and the bytes of accented UTF-8
        // letters come back the same from both, so they are copied as they are: "mp3" becomes
        // "*.[mM][pP]3".
        const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
    const auto filters = options.find("filters");
    // Without a list of filters the chooser shows all files.
    if (filters == options.end() || !filters->is_array()) return;
    for (const auto& item : *filters) {
        if (!item.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, string_or_empty(item, "name").c_str());
        const auto extensions = item.find("extensions");
        if (extensions != item.end() && extensions->is_array()) {
            for (const auto& ext : *extensions) {
                if (!ext.is_string()) continue;
                const std::string text = ext.get<std::string>();
                // A lone "*" stays the match-all pattern instead of becoming "*.*", which would
                // hide names without a dot. The temporary string behind c_str() lives until the
                // call has returned.
                gtk_file_filter_add_pattern(filter,
                                            text == "*" ? "*" : any_case_pattern(text).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

// A default path that names a folder opens there; otherwise its folder opens with its name
// pre-filled (save) or selected (open).
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
    if (path.empty()) return;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    const std::string folder = take_gstring(g_path_get_dirname(path.c_str()));
    const std::string name = take_gstring(g_path_get_basename(path.c_str()));
    // A bare name such as "report.pdf" has the folder ".", which is skipped so that the program's
    // working directory does not decide where the dialog opens.
    if (folder != "." && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    // For "/home/ana/report.pdf" the folder is "/home/ana" and a save dialog suggests
    // "report.pdf", whether or not the file exists; an open dialog can select it only if it does.
    if (save) {
        gtk_file_chooser_set_current_name(chooser, name.c_str());
    } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

void handle_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // The last reference: the call goes with the dialog once this returns.
    const auto last_reference = GObjectPtr<GtkNativeDialog>::adopt(dialog);
    auto* call = static_cast<DialogCall*>(data);
    // Left unset for a cancel or a closed dialog, which keeps that apart from an accepted dialog
    // with an empty list.
    std::optional<std::vector<std::string>> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        chosen.emplace();
        if (call->multiple) {
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* it = names; it != nullptr; it = it->next) {
                chosen->push_back(static_cast<const char*>(it->data));
            }
            // The list and its strings belong to the caller; the paths were copied above, so both
            // can go.
            g_slist_free_full(names, g_free);
        } else {
            gchar* name = gtk_file_chooser_get_filename(chooser);
            // Null when the choice has no local path; the list then stays empty.
            if (name != nullptr) chosen->push_back(take_gstring(name));
        }
    }
    // Must come before the dialog's last reference goes at the end of this function, since `call`
    // is freed with it.
    call->respond(dialog_choice_reply(chosen, call->multiple));
}

// Run by GLib when the "response" connection is dropped, so the call is freed exactly once, even
// if no response ever came.
void free_call(gpointer data, GClosure*) {
    delete static_cast<DialogCall*>(data);
}

// The stand-in's answer in the form the dialog itself gives.
void answer_in_place(const FileDialogAnswerer& stand_in, const nlohmann::json& options,
                     FileDialogKind kind, bool multiple, const host::Responder& respond) {
    const std::optional<std::string> path = stand_in(kind, options.dump());
    std::optional<std::vector<std::string>> chosen;
    // The one path becomes a list of one, and `multiple` still shapes the reply, so the page can
    // handle it like a real dialog's.
    if (path) chosen.emplace(1, *path);
    respond(dialog_choice_reply(chosen, multiple));
}

// The page's boolean options (`multiple`, `directory`): anything but true leaves them off.
bool flag_set(const nlohmann::json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// The chooser GTK shows for each kind of dialog.
GtkFileChooserAction action_of(FileDialogKind kind) {
    switch (kind) {
        case FileDialogKind::save:
            return GTK_FILE_CHOOSER_ACTION_SAVE;
        case FileDialogKind::folder:
            return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        case FileDialogKind::open:
            break;
    }
    // Reached for `open`, whose case breaks out of the switch.
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void show_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond,
                 bool save, const FileDialogAnswerer& stand_in) {
    // Declared ahead of `options`, which may refer to it and must not outlive it. Both sides of
    // the choice below are existing objects, so nothing is copied.
    const nlohmann::json empty = nlohmann::json::object();
    const auto options_it = args.is_object() ? args.find("options") : args.end();
    const nlohmann::json& options =
        args.is_object() && options_it != args.end() && options_it->is_object() ? *options_it
                                                                                : empty;
    const std::string title = string_or_empty(options, "title");
    // Saving wins over `directory`. Several choices are possible for files only: {"directory":
    // true, "multiple": true} gives a folder dialog with `multiple` off.
    const FileDialogKind kind = save                               ? FileDialogKind::save
                                : flag_set(options, "directory") ? FileDialogKind::folder
                                                                   : FileDialogKind::open;
    const bool multiple = kind == FileDialogKind::open && flag_set(options, "multiple");
    // Has to stand before the next line, which moves `respond` away; no GTK object exists yet.
    if (stand_in) return answer_in_place(stand_in, options, kind, multiple, respond);
    auto call = std::make_unique<DialogCall>(DialogCall{std::move(respond), multiple});

    // A null title or button label leaves the wording to GTK.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), parent, action_of(kind), nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, call->multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // A folder chooser lists folders only: file filters would hide nothing useful.
    if (kind != FileDialogKind::folder) add_filters(chooser, options);
    apply_default_path(chooser, string_or_empty(options, "defaultPath"), save);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The dialog owns the call from here on, answered or not.
    g_signal_connect_data(dialog, "response", G_CALLBACK(handle_response), call.release(),
                          free_call, GConnectFlags{});
    // Returns at once. The reference from gtk_file_chooser_native_new is deliberately not released
    // here: it keeps the dialog alive until handle_response adopts it.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

// Covers folders too: `directory` in the options turns the open dialog into a folder chooser.
void show_open_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond,
                      const FileDialogAnswerer& stand_in) {
    show_dialog(parent, args, std::move(respond), false, stand_in);
}

void show_save_dialog(GtkWindow* parent, const nlohmann::json& args, host::Responder respond,
                      const FileDialogAnswerer& stand_in) {
    show_dialog(parent, args, std::move(respond), true, stand_in);
}

}  // namespace shell
