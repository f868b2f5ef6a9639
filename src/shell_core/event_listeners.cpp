/*
 * Keeps the page's listeners in one list, in registration order, which lookups scan by event name.
 */
#include "shell_core/event_listeners.h"

#include <algorithm>

namespace shell {

uint32_t EventListeners::listen(std::string event, uint32_t handler) {
    // Clearing the list does not reset the counter, so an id left from an old document cannot
    // remove a new listener.
    const uint32_t id = next_id_++;
    listeners_.push_back(Listener{std::move(event), id, handler});
    return id;
}

bool EventListeners::unlisten(std::string_view event, uint32_t id) {
    // Both must match: an id given with another event removes nothing.
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [&](const Listener& l) { return l.id == id && l.event == event; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

std::vector<uint32_t> EventListeners::handlers(std::string_view event) const {
    std::vector<uint32_t> out;
    for (const Listener& l : listeners_) {
        if (l.event == event) out.push_back(l.handler);
    }
    return out;
}

}  // namespace shell
