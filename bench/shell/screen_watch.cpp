/*
 * Drives one X window with synthetic input and times what then appears on the screen. The
 * constructor finds the window by title, starts damage reports on the root window and sets up a
 * shared-memory image that grab copies each picture through. An input call returns the moment just
 * before its event was sent, and follow measures from that moment, while settle gives a picture of
 * the screen at rest. Both sleep in wait_for_damage and compare grabbed frames with
 * pixels_changed. They share the window's size, its origin on the screen and the image, which have
 * to agree, so resize renews all three.
 */
#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "x11.h"

namespace e2e {
namespace {

// A channel step of a few levels is rounding in the compositor, not a change a user sees; and a
// handful of pixels is the text caret.
constexpr int kLevelStep = 3;
// Used by settle; follow takes its threshold from the caller instead.
constexpr size_t kMinChangedPixels = 24;
// Longer than the window manager takes to pass a press on (the page missed clicks at 0 ms, not at
// 15 ms), and shorter than any first frame the benches time.
constexpr auto kPressPassedOn = std::chrono::milliseconds(15);

// Negative when `to` lies before `from`, which wait_for_damage relies on to see that its time is
// up.
double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

// Counts a pixel once, however many of its channels moved. With a step of 3 allowed, 0x102030
// against 0x102033 is unchanged, while 0x102034 counts. Frames of different sizes have no matching
// pixels, so the whole of this frame counts as changed and `ignore` plays no part.
size_t Frame::pixels_changed(const Frame& other, const std::vector<Rect>& ignore) const {
    if (other.width != width || other.height != height) return pixels.size();
    size_t changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t a = pixels[static_cast<size_t>(y) * width + x];
            const uint32_t b = other.pixels[static_cast<size_t>(y) * width + x];
            if (a == b) continue;
            bool differs = false;
            for (int shift = 0; shift < 24; shift += 8) {
                const int step =
                    static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
                if (std::abs(step) > kLevelStep) differs = true;
            }
            if (!differs) continue;
            // The rectangles are tested last, so only the few pixels that really differ pay for
            // the search.
            bool ignored = false;
            for (const Rect& r : ignore) ignored = ignored || r.contains(x, y);
            if (!ignored) ++changed;
        }
    }
    return changed;
}

// Writes a binary PPM: a text header, then three bytes per pixel from the top row down. Pixel
// 0x00112233 becomes the bytes 11 22 33.
void Frame::save_ppm(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::string rgb(pixels.size() * 3, '\0');
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = static_cast<char>((pixels[i] >> 16) & 0xff);
        rgb[3 * i + 1] = static_cast<char>((pixels[i] >> 8) & 0xff);
        rgb[3 * i + 2] = static_cast<char>(pixels[i] & 0xff);
    }
    out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
}

struct ScreenWatch::State {
    Display* display = nullptr;
    Window root = 0;
    Window window = 0;
    int width = 0, height = 0;
    // Where the window's content starts on the screen: inside the window manager's frame.
    int left = 0, top = 0;
    // The extension's first event number, given by the server at run time; event types are
    // compared with this plus XDamageNotify.
    int damage_event = 0;
    Damage damage = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;

    // Does nothing without an image, so make_image can call it the first time too. XDestroyImage
    // frees only the image structure of a shared image, so the segment is detached and removed
    // separately.
    void drop_image() {
        if (image == nullptr) return;
        XShmDetach(display, &shm);
        XDestroyImage(image);
        shmdt(shm.shmaddr);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        image = nullptr;
    }

    // Translates the content's corner (0,0) to root coordinates. With a frame 4 pixels wide at the
    // left and 24 high at the top, a window framed at the screen's corner gives left 4, top 24.
    // The result holds until the window moves.
    void find_origin() {
        Window child = 0;
        XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child);
    }

    void make_image() {
        drop_image();
        const int screen = DefaultScreen(display);
        image =
            XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                            ZPixmap, nullptr, &shm, width, height);
        if (image == nullptr || image->bits_per_pixel != 32)
            throw std::runtime_error("no 32-bit shared image");
        // Sized by bytes_per_line, not width times 4, because the server's row layout may pad each
        // row.
        shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
                           IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        if (!XShmAttach(display, &shm)) throw std::runtime_error("XShmAttach failed");
        // Waits until the server has handled the attach, before a grab asks it to write into the
        // segment.
        XSync(display, False);
    }
};

ScreenWatch::ScreenWatch(const std::string& display, const std::string& title) : state_(new State) {
    State& s = *state_;
    s.display = XOpenDisplay(display.c_str());
    if (s.display == nullptr) throw std::runtime_error("cannot open display " + display);
    s.root = DefaultRootWindow(s.display);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(s.display, &event_base, &error_base, &major, &minor) ||
        !XShmQueryExtension(s.display) ||
        !XDamageQueryExtension(s.display, &s.damage_event, &error_base)) {
        throw std::runtime_error("the X server lacks XTEST, MIT-SHM or DAMAGE");
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The program may still be starting, so its window is looked for every 20 ms for up to 10
    // seconds.
    while ((s.window = find_window(s.display, title)) == 0) {
        if (Clock::now() > deadline) throw std::runtime_error("no window named " + title);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Without a window manager the window's drawing lands on the root window: watch that.
    s.damage = XDamageCreate(s.display, s.root, XDamageReportNonEmpty);
    XWindowAttributes attributes{};
    XGetWindowAttributes(s.display, s.window, &attributes);
    s.width = attributes.width;
    s.height = attributes.height;
    s.find_origin();
    s.make_image();
}

ScreenWatch::~ScreenWatch() {
    // The image and the damage object are released through the connection, so it closes last.
    state_->drop_image();
    XDamageDestroy(state_->display, state_->damage);
    XCloseDisplay(state_->display);
}

void ScreenWatch::resize(int width, int height) {
    State& s = *state_;
    XMoveResizeWindow(s.display, s.window, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XSync(s.display, False);
    // The window manager applies it in its own time, and places the frame around the content.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    XWindowAttributes attributes{};
    while (XGetWindowAttributes(s.display, s.window, &attributes) != 0 &&
           (attributes.width != width || attributes.height != height) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    s.width = width;
    s.height = height;
    // Both steps wait for the new geometry: the origin depends on where the frame was placed, and
    // a shared image has a fixed size.
    s.find_origin();
    s.make_image();
}

Frame ScreenWatch::grab() {
    State& s = *state_;
    XShmGetImage(s.display, s.root, s.image, s.left, s.top, AllPlanes);
    Frame frame{s.width, s.height, std::vector<uint32_t>(static_cast<size_t>(s.width) * s.height)};
    // Copied row by row, since rows in the shared image may be longer than the frame's, which are
    // packed.
    for (int y = 0; y < s.height; ++y) {
        std::memcpy(&frame.pixels[static_cast<size_t>(y) * s.width],
                    s.image->data + static_cast<size_t>(y) * s.image->bytes_per_line,
                    static_cast<size_t>(s.width) * 4);
    }
    // Clears the unused top byte, so that equal colours compare equal as whole numbers.
    for (uint32_t& p : frame.pixels) p &= 0xffffff;
    return frame;
}

void ScreenWatch::move_pointer(int x, int y) {
    XTestFakeMotionEvent(state_->display, -1, state_->left + x, state_->top + y, CurrentTime);
    XSync(state_->display, False);
}

Clock::time_point ScreenWatch::click() {
    // Taken before the events are sent, so the sleep below lies inside the interval a caller
    // measures from here.
    const Clock::time_point down = Clock::now();
    XTestFakeButtonEvent(state_->display, 1, True, CurrentTime);
    XTestFakeButtonEvent(state_->display, 1, False, CurrentTime);
    XSync(state_->display, False);
    // The window manager holds the press while it focuses and raises the window, then lets it on
    // to the program: a pointer moved away at once would release the button elsewhere, and the
    // page would see no click.
    std::this_thread::sleep_for(kPressPassedOn);
    return down;
}

Clock::time_point ScreenWatch::key(unsigned long keysym) {
    // A key code names the physical key and no modifier is pressed with it, so the keysyms for "a"
    // and "A" send the same key.
    const KeyCode code = XKeysymToKeycode(state_->display, keysym);
    const Clock::time_point down = Clock::now();
    XTestFakeKeyEvent(state_->display, code, True, CurrentTime);
    XTestFakeKeyEvent(state_->display, code, False, CurrentTime);
    XSync(state_->display, False);
    return down;
}

void ScreenWatch::focus() {
    XSetInputFocus(state_->display, state_->window, RevertToPointerRoot, CurrentTime);
    XSync(state_->display, False);
}

// Returns true once something was drawn, false when `until` passes first. Queued events are looked
// at before the clock, so damage that has already arrived is reported even if `until` is past.
bool ScreenWatch::wait_for_damage(Clock::time_point until) {
    State& s = *state_;
    for (;;) {
        bool damaged = false;
        while (XPending(s.display) > 0) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == s.damage_event + XDamageNotify) damaged = true;
        }
        if (damaged) {
            // With XDamageReportNonEmpty the server sends no further event until the damage is
            // emptied. Emptying it before the caller grabs means that anything drawn during the
            // grab raises a new event.
            XDamageSubtract(s.display, s.damage, None, None);
            XFlush(s.display);
            return true;
        }
        const double left = ms_between(Clock::now(), until);
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        // Rounded up: 0.4 ms left would otherwise become a wait of 0 and spin. The loop checks
        // events and clock again, whatever ended the wait.
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}

// Say frames count at 40, 56 and 90 ms after `since`: first_ms is 40, longest_frame_ms 34, last_ms
// 90. If the frame at 56 differs from the final one by fewer than `min_pixels`, as_at_rest_ms is
// 56, otherwise 90. With no counted change the times stay -1 and frames 0.
ScreenChange ScreenWatch::follow(const Frame& before, Clock::time_point since,
                                 const std::vector<Rect>& ignore, size_t min_pixels,
                                 std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds timeout) {
    ScreenChange change;
    const Clock::time_point deadline = since + timeout;
    Frame last = before;
    Clock::time_point last_change = since;
    std::vector<std::pair<double, Frame>> counted;  // each changed frame, from `since`
    for (;;) {
        // The first change may take the whole timeout; `quiet` starts to matter only after it.
        const Clock::time_point until =
            change.frames > 0 ? std::min(last_change + quiet, deadline) : deadline;
        if (!wait_for_damage(until)) break;
        // Read before the grab, so the time spent copying pixels is not added to the frame's time.
        const Clock::time_point now = Clock::now();
        Frame frame = grab();
        // `last` stays as it was, so small changes add up against it until together they reach the
        // threshold.
        if (frame.pixels_changed(last, ignore) < min_pixels) continue;
        // Must run before last_ms and `last` are overwritten: here they still hold the previous
        // counted frame and its time.
        if (change.frames > 0) counted.emplace_back(change.last_ms, std::move(last));
        const double gap = ms_between(last_change, now);
        if (change.frames == 0) {
            change.first_ms = gap;
        } else {
            change.longest_frame_ms = std::max(change.longest_frame_ms, gap);
        }
        change.last_ms = ms_between(since, now);
        ++change.frames;
        last_change = now;
        last = std::move(frame);
    }
    change.as_at_rest_ms = change.last_ms;
    // Oldest first, so the earliest frame that matches the final one wins.
    for (const auto& [ms, frame] : counted) {
        if (frame.pixels_changed(last, ignore) < min_pixels) {
            change.as_at_rest_ms = ms;
            break;
        }
    }
    return change;
}

// Reaching the timeout is no error: the last counted frame is returned then too. Changes under
// kMinChangedPixels neither restart the quiet period nor replace that frame.
Frame ScreenWatch::settle(const std::vector<Rect>& ignore, std::chrono::milliseconds quiet,
                          std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Frame last = grab();
    Clock::time_point last_change = Clock::now();
    while (Clock::now() < deadline) {
        if (!wait_for_damage(std::min(last_change + quiet, deadline))) break;
        Frame frame = grab();
        if (frame.pixels_changed(last, ignore) < kMinChangedPixels) continue;
        last = std::move(frame);
        last_change = Clock::now();
    }
    return last;
}

}  // namespace e2e
