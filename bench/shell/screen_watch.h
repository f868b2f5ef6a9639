// The program's window as the X server shows it, for the benchmarks that time what reaches the
// screen: real pointer and key events (XTEST), the window's pixels (MIT-SHM) and a wake-up on
// every frame drawn (DAMAGE).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "x11.h"  // Rect: here in window coordinates (CSS pixels: the window is drawn at scale 1)

namespace e2e {

// One picture of the window, 0x00RRGGBB per pixel.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    // Pixels outside `ignore` that differ from `other` by more than a rounding step.
    size_t pixels_changed(const Frame& other, const std::vector<Rect>& ignore) const;
    void save_ppm(const std::filesystem::path& path) const;
};

using Clock = std::chrono::steady_clock;

// What the screen showed after an input: the first changed frame, the last one (the end of the
// animation it started), the first that already looked as the screen at rest does (an easing's
// tail after it moves no pixel by a step the eye sees), and the longest time one frame stayed on
// screen in between.
struct ScreenChange {
    double first_ms = -1;
    double last_ms = -1;
    double as_at_rest_ms = -1;
    double longest_frame_ms = 0;
    int frames = 0;
};

class ScreenWatch {
  public:
    ScreenWatch(const std::string& display, const std::string& title);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Places the window at the screen's corner with this size (its content: the window manager's
    // frame lies around it), and follows where the content then lies on the screen.
    void resize(int width, int height);
    Frame grab();

    void move_pointer(int x, int y);
    // A left click where the pointer is; returns the time the button went down.
    Clock::time_point click();
    // Presses and releases one key (an X keysym) on the window that has the focus.
    Clock::time_point key(unsigned long keysym);
    // Gives the window the keyboard focus.
    void focus();

    // Follows the frames after `since` until none has changed (outside `ignore`) for `quiet`. A
    // frame counts as changed when at least `min_pixels` pixels differ from the last one counted,
    // so that a focus ring or the caret is not taken for the form or list the input brings.
    ScreenChange follow(const Frame& before, Clock::time_point since,
                        const std::vector<Rect>& ignore, size_t min_pixels,
                        std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    // Waits until no frame has changed for `quiet`; returns the last frame.
    Frame settle(const std::vector<Rect>& ignore, std::chrono::milliseconds quiet,
                 std::chrono::milliseconds timeout);

  private:
    struct State;
    bool wait_for_damage(Clock::time_point until);
    std::unique_ptr<State> state_;
};

}  // namespace e2e
