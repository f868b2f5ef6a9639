#include "shell/program_focus.h"

namespace shell {

// Every window of the process, the toolkit's popup menus included, receives its focus changes
// through these two signals, so one hook on each sees them all; a window destroyed with the focus
// gets no focus-out, but it is unmapped first.
ProgramFocus::ProgramFocus(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    focus_in_signal_ = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
    focus_out_signal_ = g_signal_lookup("focus-out-event", GTK_TYPE_WIDGET);
    focus_in_hook_ =
        g_signal_add_emission_hook(focus_in_signal_, 0, handle_focus_event, this, nullptr);
    focus_out_hook_ =
        g_signal_add_emission_hook(focus_out_signal_, 0, handle_focus_event, this, nullptr);
    unmap_signal_ = g_signal_lookup("unmap", GTK_TYPE_WIDGET);
    unmap_hook_ = g_signal_add_emission_hook(unmap_signal_, 0, handle_unmap, this, nullptr);
}

ProgramFocus::~ProgramFocus() {
    g_signal_remove_emission_hook(focus_in_signal_, focus_in_hook_);
    g_signal_remove_emission_hook(focus_out_signal_, focus_out_hook_);
    g_signal_remove_emission_hook(unmap_signal_, unmap_hook_);
    if (settle_source_ != 0) g_source_remove(settle_source_);
}

gboolean ProgramFocus::handle_focus_event(GSignalInvocationHint* hint, guint,
                                          const GValue* values, gpointer self) {
    auto* focus = static_cast<ProgramFocus*>(self);
    GObject* target = G_OBJECT(g_value_get_object(&values[0]));
    // Widgets inside a window get these too; only the windows' own say where the focus is.
    if (GTK_IS_WINDOW(target)) {
        focus->focus_changed(GTK_WINDOW(target), hint->signal_id == focus->focus_in_signal_);
    }
    return TRUE;
}

gboolean ProgramFocus::handle_unmap(GSignalInvocationHint*, guint, const GValue* values,
                                    gpointer self) {
    GObject* target = G_OBJECT(g_value_get_object(&values[0]));
    if (GTK_IS_WINDOW(target)) static_cast<ProgramFocus*>(self)->hidden(GTK_WINDOW(target));
    return TRUE;
}

// A window of ours that loses the focus while it is being hidden (a closed dialog, a chosen
// option's list) hands it back to the window under it: the program keeps it in between, even
// when the window manager takes a moment to give it back. Any other loss may be a move to another
// window of ours (whose gain comes with it) or to another application: settled once the toolkit
// has delivered the focus events already received, on the loop's next idle turn.
void ProgramFocus::focus_changed(GtkWindow* window, bool in) {
    if (in) {
        focused_.insert(window);
        handing_back_ = false;
    } else {
        focused_.erase(window);
        if (!gtk_widget_get_visible(GTK_WIDGET(window))) handing_back_ = true;
    }
    settle_soon();
}

void ProgramFocus::hidden(GtkWindow* window) {
    if (focused_.erase(window) == 0) return;
    handing_back_ = true;
    settle_soon();
}

void ProgramFocus::settle_soon() {
    if (settle_source_ == 0) settle_source_ = g_idle_add(settle, this);
}

gboolean ProgramFocus::settle(gpointer self) {
    auto* focus = static_cast<ProgramFocus*>(self);
    focus->settle_source_ = 0;
    const bool focused = !focus->focused_.empty() || focus->handing_back_;
    if (focused != focus->reported_) {
        focus->reported_ = focused;
        focus->changed_(focused);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace shell
