/*
 * Cuts WebKit's context menu down to four relabelled editing entries, or suppresses it. For each
 * entry in the table it finds WebKit's own item, copies that item's enabled state to a new one
 * with the Portuguese label, then empties the menu and fills it with the new items.
 */
#include "shell/context_menu.h"

#include <array>

namespace shell {
namespace {

struct EditingEntry {
    WebKitContextMenuAction action;
    const char* label;
};

// The order here is the order in the menu.
constexpr std::array<EditingEntry, 4> kEditingEntries{{
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "Recortar"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Copiar"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Colar"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "Selecionar tudo"},
}};

// WebKit's own item for `action`, or null when the menu lacks it.
WebKitContextMenuItem* item_for(WebKitContextMenu* menu, WebKitContextMenuAction action) {
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (webkit_context_menu_item_get_stock_action(entry) == action) return entry;
    }
    return nullptr;
}

}  // namespace

gboolean limit_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                            WebKitHitTestResult* hit, gpointer) {
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    // WebKit's items carry whether they apply now (nothing selected to copy, say); the Portuguese
    // ones take that over.
    GList* kept = nullptr;
    for (const EditingEntry& entry : kEditingEntries) {
        WebKitContextMenuItem* original = item_for(menu, entry.action);
        if (original == nullptr) continue;
        GAction* original_action = webkit_context_menu_item_get_gaction(original);
        // An original without an action counts as enabled.
        const bool enabled = original_action == nullptr || g_action_get_enabled(original_action);
        WebKitContextMenuItem* item =
            webkit_context_menu_item_new_from_stock_action_with_label(entry.action, entry.label);
        GAction* action = webkit_context_menu_item_get_gaction(item);
        if (G_IS_SIMPLE_ACTION(action)) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled);
        kept = g_list_append(kept, item);
    }
    // The originals go only now, after the loop has looked them up and read their state.
    webkit_context_menu_remove_all(menu);
    for (GList* item = kept; item != nullptr; item = item->next) {
        // The menu takes the new item's floating reference.
        webkit_context_menu_append(menu, static_cast<WebKitContextMenuItem*>(item->data));
    }
    // Frees the list's cells only; the items belong to the menu.
    g_list_free(kept);
    // When WebKit offered none of the four, TRUE keeps an empty menu from showing.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace shell
