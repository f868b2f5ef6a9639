// Whether the program holds the keyboard focus: its window, or anything the program itself put in
// front of it (a select's list, a context menu, a date picker, a script dialog, the file chooser,
// the print dialog). Moving between these is not the user leaving and coming back; only a change
// to or from another application is reported.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <set>

namespace shell {

class ProgramFocus {
  public:
    // `changed(true)` when the program gets the focus from another application (or at start),
    // `changed(false)` when it loses it to one.
    explicit ProgramFocus(std::function<void(bool focused)> changed);
    ~ProgramFocus();
    ProgramFocus(const ProgramFocus&) = delete;
    ProgramFocus& operator=(const ProgramFocus&) = delete;

  private:
    static gboolean handle_focus_event(GSignalInvocationHint* hint, guint, const GValue* values,
                                       gpointer self);
    static gboolean handle_unmap(GSignalInvocationHint*, guint, const GValue* values,
                                 gpointer self);
    static gboolean settle(gpointer self);
    void focus_changed(GtkWindow* window, bool in);
    void hidden(GtkWindow* window);
    void settle_soon();

    std::function<void(bool)> changed_;
    gulong focus_in_hook_ = 0;
    gulong focus_out_hook_ = 0;
    gulong unmap_hook_ = 0;
    guint focus_in_signal_ = 0;
    guint focus_out_signal_ = 0;
    guint unmap_signal_ = 0;
    guint settle_source_ = 0;
    std::set<GtkWindow*> focused_;  // the program's windows that hold the focus now
    bool handing_back_ = false;
    bool reported_ = false;
};

}  // namespace shell
