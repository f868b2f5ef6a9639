// Looks at the X display directly: window captions (which WebDriver does not report) and the
// user's way of closing a window.
#pragma once

#include <chrono>
#include <filesystem>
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

// Gives the keyboard focus to the window with this caption (false when there is none).
bool focus_window(const std::string& display, const std::string& title);

// Moves the keyboard focus to a window of the test's own, which stays until the display closes.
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
