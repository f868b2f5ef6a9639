#include "x11.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
namespace {

// Presses and releases `button` where the pointer is moved to, on the screen.
void press_button_at(Display* display, int root_x, int root_y, MouseButton button, int clicks) {
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    for (int click = 0; click < clicks; ++click) {
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    }
    XSync(display, False);
}

// Where (x, y) of `window` lies on the screen.
Point on_screen(Display* display, Window window, int x, int y) {
    Point point;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &point.x, &point.y,
                          &child);
    return point;
}

// Runs `act` with an open connection and the window with this caption; false without either.
bool with_window(const std::string& name, const std::string& title,
                 const std::function<void(Display*, Window)>& act) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    if (!display) return false;
    const Window target = find_window(display.get(), title);
    if (target == 0) return false;
    act(display.get(), target);
    return true;
}

// Whether the focus lies in `window`, in one of its children or in a window transient for it
// (the window manager hands the focus to a modal dialog of the window).
bool focus_within(Display* display, Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    for (Window at = focus; at != 0 && at != PointerRoot;) {
        if (at == window) return true;
        Window owner = 0;
        if (XGetTransientForHint(display, at, &owner) && owner == window) return true;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        if (parent == root) return false;
        at = parent;
    }
    return false;
}

// The X server's time now: the time stamp of a property change of our own. A window manager
// refuses a focus request older than the user's last input to the focused window, and a request
// without a time may count as old.
Time server_time(Display* display) {
    const Window marker = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0,
                                        InputOnly, CopyFromParent, 0, nullptr);
    XSelectInput(display, marker, PropertyChangeMask);
    const Atom name = XInternAtom(display, "QUIROVANA_E2E_TIME", False);
    XChangeProperty(display, marker, name, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event{};
    XWindowEvent(display, marker, PropertyChangeMask, &event);
    XDestroyWindow(display, marker);
    return event.xproperty.time;
}

// Asks the window manager to bring `window` to the front with the focus, as a taskbar does
// (_NET_ACTIVE_WINDOW with the source "pager" and the time now), and waits until the focus is
// there.
bool activate(Display* display, Window window, std::chrono::milliseconds timeout) {
    const Time now = server_time(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = static_cast<long>(now);
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    // The manager raises the window but may keep the focus where it is, judging the request by
    // times it takes from elsewhere; the focus itself is given as a program does.
    XSetInputFocus(display, window, RevertToPointerRoot, now);
    XSync(display, False);
    return poll_until([&] { return focus_within(display, window); }, timeout);
}

// The other application's window: made once on a connection that stays open for the rest of the
// test program, so the window lives as long as the display.
Window other_application_window(Display*& connection, const std::string& name) {
    static Display* display = nullptr;
    static Window other = 0;
    if (display == nullptr) {
        display = XOpenDisplay(name.c_str());
        if (display == nullptr) return 0;
        other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0,
                                    0xffffff);
        XStoreName(display, other, "Outra Janela");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display, other, &hints);
        XMapWindow(display, other);
        XSync(display, False);
        // The focus can only go to a window that is viewable (once the manager has framed it).
        const bool viewable = poll_until(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(display, other, &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(5));
        if (!viewable) return 0;
    }
    connection = display;
    return other;
}

// A keycode that types `sym`, and whether Shift is needed for it; a keysym that the keyboard map
// lacks gets a spare keycode of its own for the rest of the run (undoing it at once could let the
// program read the map after the undo and see no character).
struct KeyStroke {
    KeyCode code = 0;
    bool shift = false;
};

std::optional<KeyStroke> stroke_for(Display* display, KeySym sym) {
    static std::map<KeySym, KeyCode> spare_keys;
    if (const auto it = spare_keys.find(sym); it != spare_keys.end()) return KeyStroke{it->second};
    if (const KeyCode code = XKeysymToKeycode(display, sym); code != 0) {
        if (XkbKeycodeToKeysym(display, code, 0, 0) == sym) return KeyStroke{code, false};
        if (XkbKeycodeToKeysym(display, code, 0, 1) == sym) return KeyStroke{code, true};
    }
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
    if (map == nullptr) return std::nullopt;
    int spare = 0;
    for (int code = max_code; code >= min_code && spare == 0; --code) {
        bool empty = true;
        for (int level = 0; level < per_code; ++level) {
            if (map[(code - min_code) * per_code + level] != NoSymbol) empty = false;
        }
        if (empty) spare = code;
    }
    XFree(map);
    if (spare == 0) return std::nullopt;
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(display, spare, 2, both, 1);
    XSync(display, False);
    spare_keys[sym] = static_cast<KeyCode>(spare);
    return KeyStroke{static_cast<KeyCode>(spare)};
}

// Presses `stroke`'s key, with `held` keys (and Shift when the stroke needs it) down around it.
void strike(Display* display, const KeyStroke& stroke, std::vector<KeyCode> held) {
    if (stroke.shift) held.push_back(XKeysymToKeycode(display, XK_Shift_L));
    for (KeyCode code : held) XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    }
    XSync(display, False);
}

// The code points of a UTF-8 text (invalid bytes are taken one by one as Latin-1).
std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x7f >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        }
        out.push_back(point);
        i += length;
    }
    return out;
}

// The keysym of a character: Latin-1 keysyms equal their code points, the others are 0x1000000
// plus the code point; a line break and a tab are their keys.
KeySym keysym_of(char32_t point) {
    if (point == '\n') return XK_Return;
    if (point == '\t') return XK_Tab;
    if (point >= 0x20 && point <= 0xff) return point;
    return 0x1000000 + point;
}

}  // namespace

std::optional<Point> window_origin(const std::string& name, const std::string& title) {
    std::optional<Point> origin;
    with_window(name, title,
                [&](Display* display, Window window) { origin = on_screen(display, window, 0, 0); });
    return origin;
}

std::optional<Rect> window_rect(const std::string& name, const std::string& title) {
    std::optional<Rect> rect;
    with_window(name, title, [&](Display* display, Window window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0) return;
        const Point origin = on_screen(display, window, 0, 0);
        rect = Rect{origin.x, origin.y, attributes.width, attributes.height};
    });
    return rect;
}

bool move_in_window(const std::string& name, const std::string& title, int x, int y) {
    return with_window(name, title, [&](Display* display, Window window) {
        const Point point = on_screen(display, window, x, y);
        XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
        XSync(display, False);
    });
}

bool button_in_window(const std::string& name, const std::string& title, int x, int y,
                      MouseButton button) {
    return with_window(name, title, [&](Display* display, Window window) {
        const Point point = on_screen(display, window, x, y);
        press_button_at(display, point.x, point.y, button, 1);
    });
}

bool click_in_window(const std::string& name, const std::string& title, int x, int y,
                     int clicks) {
    return with_window(name, title, [&](Display* display, Window window) {
        const Point point = on_screen(display, window, x, y);
        press_button_at(display, point.x, point.y, MouseButton::left, clicks);
    });
}

bool double_click_in_window(const std::string& name, const std::string& title, int x, int y) {
    return click_in_window(name, title, x, y, 2);
}

bool right_click_in_window(const std::string& name, const std::string& title, int x, int y) {
    return button_in_window(name, title, x, y, MouseButton::right);
}

bool click_on_screen(const std::string& name, Point where, MouseButton button) {
    DisplayPtr display = open(name);
    if (!display) return false;
    press_button_at(display.get(), where.x, where.y, button, 1);
    return true;
}

bool press_key(const std::string& name, const std::string& keysym,
               const std::vector<std::string>& held) {
    DisplayPtr display = open(name);
    if (!display) return false;
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol) return false;
    const auto stroke = stroke_for(display.get(), sym);
    if (!stroke) return false;
    std::vector<KeyCode> held_codes;
    for (const std::string& key : held) {
        const KeySym held_sym = XStringToKeysym(key.c_str());
        const KeyCode code = held_sym != NoSymbol ? XKeysymToKeycode(display.get(), held_sym) : 0;
        if (code == 0) return false;
        held_codes.push_back(code);
    }
    strike(display.get(), *stroke, held_codes);
    return true;
}

bool type_text(const std::string& name, const std::string& text) {
    DisplayPtr display = open(name);
    if (!display) return false;
    for (char32_t point : code_points(text)) {
        const auto stroke = stroke_for(display.get(), keysym_of(point));
        if (!stroke) return false;
        strike(display.get(), *stroke, {});
    }
    return true;
}

std::vector<Rect> popup_windows(const std::string& name) {
    XSetErrorHandler(ignore_errors);
    std::vector<Rect> popups;
    DisplayPtr display = open(name);
    if (!display) return popups;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                    &count)) {
        return popups;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display.get(), children[i], &attributes) != 0 &&
            attributes.override_redirect && attributes.map_state == IsViewable &&
            attributes.width > 1 && attributes.height > 1) {
            popups.push_back(Rect{attributes.x, attributes.y, attributes.width, attributes.height});
        }
    }
    if (children != nullptr) XFree(children);
    return popups;
}

bool has_focus(const std::string& name, const std::string& title) {
    bool focused = false;
    with_window(name, title,
                [&](Display* display, Window window) { focused = focus_within(display, window); });
    return focused;
}

namespace {

// The client window holding the focus: the first of the focus window and its ancestors that the
// window manager marked as managed (WM_STATE), or 0.
Window focused_client(Display* display) {
    const Atom wm_state = XInternAtom(display, "WM_STATE", True);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    for (Window at = focus; at != 0 && at != PointerRoot && wm_state != None;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, at, wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data != nullptr) XFree(data);
        if (type != None) return at;
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &n)) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root) return 0;
        at = parent;
    }
    return 0;
}

// Runs `look` with an open connection and the client window holding the focus.
template <typename Look>
auto with_focused_client(const std::string& name, Look look) {
    XSetErrorHandler(ignore_errors);
    DisplayPtr display = open(name);
    const Window client = display ? focused_client(display.get()) : 0;
    return look(display.get(), client);
}

}  // namespace

unsigned long focused_window(const std::string& name) {
    return with_focused_client(name, [](Display*, Window client) { return client; });
}

std::string focused_window_title(const std::string& name) {
    return with_focused_client(name, [](Display* display, Window client) {
        return client != 0 ? caption(display, client) : std::string();
    });
}

bool focused_window_drawn(const std::string& name, size_t colours) {
    return with_focused_client(name, [&](Display* display, Window client) {
        XWindowAttributes attributes{};
        if (client == 0 || XGetWindowAttributes(display, client, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return false;
        }
        XImage* image = XGetImage(display, client, 0, 0, attributes.width, attributes.height,
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        std::set<unsigned long> seen;
        for (int y = 0; y < image->height && seen.size() < colours; ++y) {
            for (int x = 0; x < image->width && seen.size() < colours; ++x) {
                seen.insert(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return seen.size() >= colours;
    });
}

bool activate_other_application(const std::string& name, std::chrono::milliseconds timeout) {
    XSetErrorHandler(ignore_errors);
    Display* display = nullptr;
    const Window other = other_application_window(display, name);
    return other != 0 && activate(display, other, timeout);
}

bool activate_window(const std::string& name, const std::string& title,
                     std::chrono::milliseconds timeout) {
    bool done = false;
    with_window(name, title,
                [&](Display* display, Window window) { done = activate(display, window, timeout); });
    return done;
}

// Through the window manager, as the user's switching does: the focus moved behind its back would
// leave it believing another window active.
bool focus_window(const std::string& name, const std::string& title) {
    return activate_window(name, title);
}

bool focus_elsewhere(const std::string& name) {
    return activate_other_application(name);
}

bool window_manager_running(const std::string& name) {
    DisplayPtr display = open(name);
    if (!display) return false;
    const Atom check = XInternAtom(display.get(), "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), check,
                                          0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

bool save_screen_picture(const std::string& name, const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    Process import(ProcessOptions{
        .argv = {"/usr/bin/import", "-display", name, "-window", "root", png.string()},
        .env = {},
        .stdout_file = {},
        .stderr_file = {},
    });
    return import.wait_for(std::chrono::seconds(20)) == 0;
}

}  // namespace e2e
