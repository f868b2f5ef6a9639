// The page's event listeners: which callbacks of the page to run for which event. Cleared when
// a new document starts, since the old callbacks died with the old document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view kFocusEvent = "window://focus";
inline constexpr std::string_view kBlurEvent = "window://blur";
// A web address the page opened could not be handed to the system (its payload: the address).
inline constexpr std::string_view kOpenFailedEvent = "window://open-failed";

class EventListeners {
  public:
    // Registers the page callback `handler` for `event`; returns the listener's id.
    uint32_t listen(std::string event, uint32_t handler);
    // Removes the listener; false when there was none with that id for that event.
    bool unlisten(std::string_view event, uint32_t id);
    // The page callbacks to run for `event`, in registration order.
    std::vector<uint32_t> handlers(std::string_view event) const;
    void clear() { listeners_.clear(); }

  private:
    struct Listener {
        std::string event;
        uint32_t id;
        uint32_t handler;
    };
    std::vector<Listener> listeners_;
    uint32_t next_id_ = 1;
};

}  // namespace shell
