// Looks at the X display directly: window captions (which WebDriver does not report), the
// user's way of closing a window, and a hand on the desktop: the mouse and keyboard through the X
// server's test extension (XTEST), under the window manager that the fixture starts.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace e2e {

// The captions (_NET_WM_NAME, else WM_NAME) of every window on `display`.
std::vector<std::string> window_titles(const std::string& display);

// Waits until a window with this caption exists.
bool wait_for_window(const std::string& display, const std::string& title,
                     std::chrono::milliseconds timeout);

// The first window with this caption on an open display connection, or 0 (an Xlib Window).
unsigned long find_window(_XDisplay* display, const std::string& title);

// Saves the window with this caption as the X server shows it, as a PNG file (false when there is
// no such window or the picture could not be taken).
bool save_window_picture(const std::string& display, const std::string& title,
                         const std::filesystem::path& png);

// Asks the window with this caption to close, as a window manager does (WM_DELETE_WINDOW).
bool close_window(const std::string& display, const std::string& title);

}  // namespace e2e

namespace e2e {

// Gives the keyboard focus to the window with this caption through the window manager and waits
// for it (false when there is no such window or the focus did not come): activate_window below.
bool focus_window(const std::string& display, const std::string& title);

// Moves the keyboard focus to another application's window and waits for it:
// activate_other_application below.
bool focus_elsewhere(const std::string& display);

}  // namespace e2e

namespace e2e {

// A hurried double click: two presses of the first mouse button at (x, y) of the window with
// this caption, sent through the X server's test extension with no pause between them, so they
// reach the program back to back as a user's do (false when there is no such window).
bool double_click_in_window(const std::string& display, const std::string& title, int x, int y);

// `clicks` presses of the first mouse button at (x, y) of the window with this caption, through
// the X server: the user's input, which needs no WebDriver session.
bool click_in_window(const std::string& display, const std::string& title, int x, int y,
                     int clicks = 1);

}  // namespace e2e

// ---- A hand on the desktop
//
// Real input, as a user's mouse and keyboard give it: the X server delivers it to whichever window
// is under the pointer or holds the focus, so the toolkit's own menus, popups and dialogs see it
// too (WebDriver sets a select's value by script and never opens its menu). Every call returns
// false when the display or the named window cannot be found. Positions are in pixels: "in the
// window" means from the top-left corner of the window's content (the page's own coordinates,
// as getBoundingClientRect gives them), "on the screen" from the screen's top-left corner.

namespace e2e {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Point centre() const { return {x + width / 2, y + height / 2}; }
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    Rect grown(int margin) const {
        return {x - margin, y - margin, width + 2 * margin, height + 2 * margin};
    }
};

enum class MouseButton { left = 1, middle = 2, right = 3 };

// Where the content of the window with this caption starts on the screen (below and right of the
// window manager's frame).
std::optional<Point> window_origin(const std::string& display, const std::string& title);

// Moves the pointer to (x, y) of the window with this caption.
bool move_in_window(const std::string& display, const std::string& title, int x, int y);

// Presses and releases `button` at (x, y) of the window with this caption.
bool button_in_window(const std::string& display, const std::string& title, int x, int y,
                      MouseButton button);

// The same with the second mouse button, the one that asks for a context menu.
bool right_click_in_window(const std::string& display, const std::string& title, int x, int y);

// Presses and releases `button` at a place on the screen (for a popup of the program, a menu say,
// which lies outside the window).
bool click_on_screen(const std::string& display, Point where,
                     MouseButton button = MouseButton::left);

// Presses and releases one key, named by its X keysym ("Return", "Escape", "Tab", "Down", "Up",
// "Left", "Right", "space", "BackSpace", "a", "7", "F5"...), while the keys named in `held` are
// down ("Shift_L", "Control_L", "Alt_L"). The key goes to whatever holds the focus.
bool press_key(const std::string& display, const std::string& keysym,
               const std::vector<std::string>& held = {});

// Types a UTF-8 text key by key into whatever holds the focus, with Shift where a character needs
// it; a character that the keyboard map lacks ("ç", "ã") is put on a spare key for its press.
bool type_text(const std::string& display, const std::string& text);

// The windows that the program shows outside its window for a moment (a select's list, a context
// menu, a tooltip): the mapped override-redirect windows, topmost last, on the screen.
std::vector<Rect> popup_windows(const std::string& display);

// The window with this caption, on the screen, frame excluded.
std::optional<Rect> window_rect(const std::string& display, const std::string& title);

// Whether the window with this caption (or a dialog of its own) holds the keyboard focus.
bool has_focus(const std::string& display, const std::string& title);

// The window that holds the keyboard focus, as the program made it (the window manager's frame
// and the toolkit's inner windows aside): an X window id, 0 when none holds it. Tells apart two
// dialogs of one caption shown one after the other.
unsigned long focused_window(const std::string& display);

// The caption of that window ("" when it has none, or no window holds the focus).
std::string focused_window_title(const std::string& display);

// Whether that window shows more than a plain background and a border: at least `colours`
// different colours (antialiased text, buttons). A window is mapped, and may get the focus,
// before its program has drawn it.
bool focused_window_drawn(const std::string& display, size_t colours = 16);

// Another application's window ("Outra Janela", a plain window of the test process's own) is
// brought to the front and given the focus through the window manager, as a click on a taskbar
// does; waits until it holds the focus (false when it did not within `timeout`).
bool activate_other_application(const std::string& display,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The same for the window with this caption: the user comes back to it.
bool activate_window(const std::string& display, const std::string& title,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK).
bool window_manager_running(const std::string& display);

// The whole screen as the X server shows it, popups and dialogs included, as a PNG file.
bool save_screen_picture(const std::string& display, const std::filesystem::path& png);

}  // namespace e2e
