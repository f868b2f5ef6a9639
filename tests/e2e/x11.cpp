#include "x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "process.h"

namespace e2e {
namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr open(const std::string& name) {
    return {XOpenDisplay(name.c_str()), &XCloseDisplay};
}

std::string caption(Display* display, Window window) {
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        std::string text(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!text.empty()) return text;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        std::string text = name;
        XFree(name);
        return text;
    }
    return "";
}

void each_window(Display* display, Window window, const std::function<void(Window)>& visit) {
    visit(window);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) each_window(display, children[i], visit);
    if (children != nullptr) XFree(children);
}

// Xlib reports errors through a global handler; a window vanishing mid-walk is not fatal here.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::vector<std::string> window_titles(const std::string& name) {
    XSetErrorHandler(ignore_errors);
    std::vector<std::string> titles;
    DisplayPtr display = open(name);
    if (!display) return titles;
    each_window(display.get(), DefaultRootWindow(display.get()), [&](Window window) {
        std::string text = caption(display.get(), window);
        if (!text.empty()) titles.push_back(std::move(text));
    });
    return titles;
}

bool wait_for_window(const std::string& display, const std::string& title,
                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& found : window_titles(display)) {
            if (found == title) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The first window whose caption is `title`, or 0.
Window find_window(Display* display, const std::string& title) {
    Window target = 0;
    each_window(display, DefaultRootWindow(display), [&](Window window) {
        if (target == 0 && caption(display, window) == title) target = window;
    });
    return target;
}

bool save_window_picture(const std::string& name, const std::string& title,
                         const std::filesystem::path& png) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    if (!display) return false;
    const Window target = find_window(display.get(), title);
    if (target == 0) return false;
    std::filesystem::create_directories(png.parent_path());
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", target);
    Process import(ProcessOptions{
        .argv = {"/usr/bin/import", "-display", name, "-window", id, png.string()},
        .env = {},
        .stdout_file = {},
        .stderr_file = {},
    });
    return import.wait_for(std::chrono::seconds(20)) == 0;
}

bool close_window(const std::string& name, const std::string& title) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    if (!display) return false;
    const Window target = find_window(display.get(), title);
    if (target == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), target, False, NoEventMask, &event);
    XFlush(display.get());
    return true;
}

}  // namespace e2e

namespace e2e {

bool focus_window(const std::string& name, const std::string& title) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    if (!display) return false;
    const Window target = find_window(display.get(), title);
    if (target == 0) return false;
    XSetInputFocus(display.get(), target, RevertToPointerRoot, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool focus_elsewhere(const std::string& name) {
    // The display connection (and so the window) is kept for the rest of the test program.
    static Display* display = nullptr;
    static Window other = 0;
    if (display == nullptr) {
        display = XOpenDisplay(name.c_str());
        if (display == nullptr) return false;
        other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, other);
        XSync(display, False);
        // The focus can only go to a window that is viewable.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        XWindowAttributes attributes{};
        while (XGetWindowAttributes(display, other, &attributes) != 0 &&
               attributes.map_state != IsViewable) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XSetInputFocus(display, other, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return true;
}

}  // namespace e2e

namespace e2e {

bool click_in_window(const std::string& name, const std::string& title, int x, int y,
                     int clicks) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    if (!display) return false;
    const Window target = find_window(display.get(), title);
    if (target == 0) return false;
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display.get(), target, DefaultRootWindow(display.get()), x, y, &root_x,
                          &root_y, &child);
    XTestFakeMotionEvent(display.get(), -1, root_x, root_y, CurrentTime);
    for (int click = 0; click < clicks; ++click) {
        XTestFakeButtonEvent(display.get(), Button1, True, CurrentTime);
        XTestFakeButtonEvent(display.get(), Button1, False, CurrentTime);
    }
    XSync(display.get(), False);
    return true;
}

bool double_click_in_window(const std::string& name, const std::string& title, int x, int y) {
    return click_in_window(name, title, x, y, 2);
}

}  // namespace e2e
