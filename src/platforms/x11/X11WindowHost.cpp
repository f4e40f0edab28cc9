/*
 * Plays the part of the Windows window system on an X display: creates windows, turns X events
 * into messages and calls each window's procedure directly. The message loop calls
 * dispatchNextMessage, which handles at most one event or duty per call, and idle sleeps until the
 * next event or frame. The windows_ map holds the state of each open window, and a handle missing
 * from it is ignored. Handlers may close windows while they run, so code that goes on afterwards
 * looks handles up again. The first failure is kept in failure_ and makes the loop close
 * everything and quit.
 */
#include "platforms/x11/X11WindowHost.h"

#include <GL/glx.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platforms/x11/GlxPixelFormatDriver.h"
#include "platforms/x11/X11EventMessages.h"
#include "platforms/x11/XErrorTrap.h"
#include "render/OpenGL.h"
#include "base/WindowsMessages.h"

namespace vantolux {

namespace {

constexpr long kOwnEvents = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask |
                            StructureNotifyMask | ExposureMask | VisibilityChangeMask;

// How often the display's power state is asked for: a display that went off
// may draw for this long, and asking costs a round trip.
constexpr auto kPowerCheckPeriod = std::chrono::seconds(2);

// A signal handler may write little more than a volatile sig_atomic_t. The handler sets this flag
// and makes no Xlib call; dispatchNextMessage acts on it later.
volatile std::sig_atomic_t closeRequested = 0;

} // namespace

void X11WindowHost::requestCloseFromSignal() { closeRequested = 1; }

X11WindowHost::X11WindowHost(Display* display, GlxPixelFormatDriver& driver, std::function<uint32_t()> refreshRate)
    : display_(display), driver_(driver), refreshRate_(std::move(refreshRate)), beat_(refreshRate_()) {
    beat_.restart(Clock::now());
    nextPowerCheck_ = Clock::now();
    int eventBase = 0;
    int errorBase = 0;
    // Having the extension is not enough: the display must also support power management, or the
    // periodic check stays off.
    dpmsAvailable_ = DPMSQueryExtension(display_, &eventBase, &errorBase) && DPMSCapable(display_);

    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    int randrError = 0;
    // A base of -1 marks RandR as absent; watchScreenChanges and isScreenChange test for it.
    if (!XRRQueryExtension(display_, &randrEventBase_, &randrError)) randrEventBase_ = -1;
    static char noBits[8] = {};
    // A cursor whose mask has no bit set draws nothing, which is how X hides the pointer over a
    // window. The server keeps what the cursor needs, so the pixmap can be freed at once.
    Pixmap blank = XCreateBitmapFromData(display_, DefaultRootWindow(display_), noBits, 8, 8);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display_, blank);
}

void X11WindowHost::setTitle(uintptr_t window, const std::string& title) {
    if (!windows_.count(window)) return;
    XStoreName(display_, Window(window), title.c_str());
    XFlush(display_);
}

// Takes effect for the next child created in the root window; windows already open keep their
// size.
void X11WindowHost::setTopLevelSize(uint32_t width, uint32_t height) {
    topLevelWidth_ = width;
    topLevelHeight_ = height;
}

// Needs an open display, so the host must be gone before XCloseDisplay. Windows are not destroyed
// here; forget does that.
X11WindowHost::~X11WindowHost() {
    if (blankCursor_) XFreeCursor(display_, blankCursor_);
    if (colormap_) XFreeColormap(display_, colormap_);
}

// Makes and maps an X window and registers it, but sends no message; the callers follow up with
// deliverCreation. It returns 0 on failure, with the reason recorded through fail.
uintptr_t X11WindowHost::create(Window parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                bool fullScreen, WindowProcedure& procedure) {
    XVisualInfo* visual = driver_.preferredVisual();
    if (!visual) {
        fail("no OpenGL visual is offered by the X server");
        return 0;
    }
    XErrorTrap trap(display_);
    if (!colormap_) colormap_ = XCreateColormap(display_, DefaultRootWindow(display_), visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap_;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    // The OpenGL visual may differ from the parent's. X then refuses a window that inherits its
    // border or colormap (BadMatch), so both are given explicitly.
    attributes.border_pixel = 0;
    attributes.event_mask = kOwnEvents | (allPointerInput_ ? ButtonReleaseMask : 0);
    // With override_redirect the window manager neither places nor decorates the full-screen
    // window, so it covers exactly the area asked for.
    attributes.override_redirect = fullScreen ? True : False;
    const Window window = XCreateWindow(display_, parent, x, y, std::max(width, 1u), std::max(height, 1u), 0,
                                        visual->depth, InputOutput, visual->visual,
                                        CWColormap | CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect,
                                        &attributes);
    XFree(visual);
    // Xlib picks the window id itself and returns before the server has answered, so a refusal
    // usually shows up in the trap below and not as 0 here.
    if (!window) {
        fail("cannot create a window in window 0x" + hex(parent));
        return 0;
    }
    XStoreName(display_, window, "Vantolux");
    XClassHint hint{const_cast<char*>("vantolux"), const_cast<char*>("Vantolux")};
    XSetClassHint(display_, window, &hint);
    // Only a top-level window that the window manager handles gets a close button. Full-screen
    // windows bypass the manager, and children of other windows are not its concern.
    if (!fullScreen && parent == DefaultRootWindow(display_)) XSetWMProtocols(display_, window, &deleteWindow_, 1);

    XMapRaised(display_, window);
    // A parent that is InputOnly or already gone fails here, not at XCreateWindow.
    if (const std::string failure = trap.failure(); !failure.empty()) {
        XDestroyWindow(display_, window);
        XSync(display_, False);
        fail("cannot create a window in window 0x" + hex(parent) + ": " + failure);
        return 0;
    }
    // Registered once the server has accepted the window. Events from mapping it wait in Xlib's
    // queue until dispatchNextMessage reads them, and by then the entry exists.
    Entry& entry = windows_[window];
    entry.procedure = &procedure;
    entry.owned = true;
    entry.fullScreen = fullScreen;
    return window;
}

std::string X11WindowHost::hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

// Keeps the first reason, since later failures are often just its consequences.
void X11WindowHost::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

// Sends WM_CREATE and then WM_SIZE, the order a saver expects. If no OpenGL context came of it,
// the window stays registered and the failure makes dispatchNextMessage close it.
void X11WindowHost::deliverCreation(uintptr_t window, WindowProcedure& procedure, uint32_t width, uint32_t height) {
    Entry& entry = windows_[window];
    // Recorded before the handlers run, so a ConfigureNotify that merely repeats this size does
    // not bring a second WM_SIZE.
    entry.width = width;
    entry.height = height;
    {
        XErrorTrap trap(display_);
        procedure.windowHandler(window, kWmCreate, 0, 0);
        const std::string failure = trap.failure();
        // Without a context the saver would render into nothing for ever.
        if (!failure.empty() || !OpenGL::hasContext()) {
            fail("cannot set up OpenGL in window 0x" + hex(window) + (failure.empty() ? "" : ": " + failure));
            return;
        }
    }
    // The WM_CREATE handler may have destroyed the window; WM_SIZE must not follow then.
    if (!windows_.count(window)) return;
    if (!swapIntervalTried_) {
        // Swaps then wait for the display; the timer keeps its pace either way.
        swapIntervalTried_ = true;
        driver_.enableSwapInterval(window);
    }
    procedure.windowHandler(window, kWmSize, 0, makePointParam(width, height));
}

// In fill mode the position and size passed in are ignored in favour of the parent's. Under the
// root window the size from setTopLevelSize replaces the caller's. Otherwise the arguments are
// used as given.
uintptr_t X11WindowHost::createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width,
                                           uint32_t height, WindowProcedure& procedure) {
    if (fillParent_) {
        // The child covers the whole window and follows its size.
        const ClientSize size = clientSize(parent);
        // An X window is at least 1 pixel wide, so a width of 0 can only be clientSize reporting
        // that the query failed.
        if (size.width == 0) {
            // Checked at the start, so it went away while the package loaded.
            fail("cannot create a window in window 0x" + hex(parent) + ": that window no longer exists");
            return 0;
        }
        const uintptr_t window = create(Window(parent), 0, 0, size.width, size.height, false, procedure);
        if (!window) return 0;
        followed_[parent] = window;
        XSelectInput(display_, Window(parent), StructureNotifyMask);
        watchAncestors(Window(parent), window);
        deliverCreation(window, procedure, size.width, size.height);
        return window;
    }
    if (parent == DefaultRootWindow(display_)) {
        width = topLevelWidth_;
        height = topLevelHeight_;
    }
    const uintptr_t window = create(Window(parent), x, y, width, height, false, procedure);
    if (window) deliverCreation(window, procedure, width, height);
    return window;
}

// Unmapping a window sends no UnmapNotify for its descendants, so each ancestor below the root has
// to be watched itself. With root > frame > client and client followed, the first step records
// frame and the second meets the root and stops. The depth limit bounds the walk if the tree
// changes meanwhile.
void X11WindowHost::watchAncestors(Window followed, uintptr_t child) {
    XErrorTrap trap(display_);
    Window current = followed;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        ancestors_[parent] = child;
        XSelectInput(display_, parent, StructureNotifyMask);
        current = parent;
    }
    if (auto it = windows_.find(child); it != windows_.end()) it->second.parentMapped = viewable(followed);
}

// IsViewable means that the window and all its ancestors are mapped; a mapped window below an
// unmapped one reports IsUnviewable.
bool X11WindowHost::viewable(Window followed) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, followed, &attributes) && attributes.map_state == IsViewable;
}

uintptr_t X11WindowHost::createFullScreenWindow(uintptr_t, uint32_t width, uint32_t height,
                                                WindowProcedure& procedure) {
    const uintptr_t window = create(DefaultRootWindow(display_), 0, 0, width, height, true, procedure);
    if (!window) return 0;
    takeInput(Window(window));
    // A showCursor call made before this window existed changed only the count, so the result is
    // applied to the new window here.
    applyCursor();
    watchScreenChanges(true);
    deliverCreation(window, procedure, width, height);
    return window;
}

// Leaves the recorded size alone. If it were updated here, handleEvent would take the
// ConfigureNotify for a repeat and the saver would never hear of the new size.
void X11WindowHost::resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) {
    // The new size comes back as a ConfigureNotify, which becomes WM_SIZE.
    if (windows_.count(window))
        XMoveResizeWindow(display_, Window(window), 0, 0, std::max(width, 1u), std::max(height, 1u));
    XFlush(display_);
}

void X11WindowHost::watchScreenChanges(bool watch) {
    if (randrEventBase_ < 0) return;
    XRRSelectInput(display_, DefaultRootWindow(display_),
                   watch ? RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0);
}

bool X11WindowHost::isScreenChange(const XEvent& event) const {
    return randrEventBase_ >= 0 &&
           (event.type == randrEventBase_ + RRScreenChangeNotify || event.type == randrEventBase_ + RRNotify);
}

void X11WindowHost::tellDisplayChange(XEvent& event, uint32_t& message) {
    // Refreshes the screen size that Xlib caches; without it DisplayWidth and DisplayHeight below
    // would still give the old one.
    XRRUpdateConfiguration(&event);
    // A hotplug comes as a burst of events: the ones already here are one change.
    XEvent more;
    while (XCheckTypedEvent(display_, randrEventBase_ + RRScreenChangeNotify, &more) ||
           XCheckTypedEvent(display_, randrEventBase_ + RRNotify, &more))
        XRRUpdateConfiguration(&more);
    // The frame beat takes up the new rate before any window hears of the change.
    beat_.setRefreshRate(refreshRate_());
    std::vector<uintptr_t> fullScreen;
    for (const auto& [handle, entry] : windows_)
        if (entry.fullScreen) fullScreen.push_back(handle);
    const int screen = DefaultScreen(display_);
    const intptr_t size = makePointParam(uint32_t(DisplayWidth(display_, screen)),
                                         uint32_t(DisplayHeight(display_, screen)));
    // A window may close while it hears of the change: each is looked up again.
    for (uintptr_t handle : fullScreen) {
        message = kWmDisplayChange;
        sendMessage(handle, kWmDisplayChange, uintptr_t(DefaultDepth(display_, screen)), size);
    }
}

void X11WindowHost::takeInput(Window window) {
    // Input must reach the saver wherever the pointer is: focus and grabs.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // The grab fails while another client holds the keyboard, for instance for an open menu.
    // Twenty tries 10 ms apart wait about 200 ms; after that the saver goes on without it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (XGrabKeyboard(display_, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) break;
        poll(nullptr, 0, 10);
    }
    XGrabPointer(display_, window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                 None, CurrentTime);
    XSync(display_, False);
}

// Drops a window's entry, its grabs, the X window if it is still ours, and the watches on foreign
// windows. The entry goes first, so the DestroyNotify that comes back finds nothing and WM_DESTROY
// is not sent twice. An unknown handle does nothing.
void X11WindowHost::forget(uintptr_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    const bool owned = it->second.owned;
    const bool fullScreen = it->second.fullScreen;
    windows_.erase(it);
    if (fullScreen) {
        XUngrabPointer(display_, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        watchScreenChanges(false);
    }
    if (owned) XDestroyWindow(display_, Window(window));
    for (auto f = followed_.begin(); f != followed_.end();) {
        if (f->second != window) {
            ++f;
            continue;
        }
        // This is another program's window, and it would go on sending events that no longer
        // concern anyone here.
        XSelectInput(display_, Window(f->first), NoEventMask);
        f = followed_.erase(f);
    }
    for (auto a = ancestors_.begin(); a != ancestors_.end();) {
        if (a->second != window) {
            ++a;
            continue;
        }
        XSelectInput(display_, Window(a->first), NoEventMask);
        a = ancestors_.erase(a);
    }
    XFlush(display_);
}

// WM_DESTROY goes out while the X window still exists, so the handler can release what it tied to
// it. Only then does forget destroy it.
void X11WindowHost::destroyWindow(uintptr_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    WindowProcedure* procedure = it->second.procedure;
    procedure->windowHandler(window, kWmDestroy, 0, 0);
    forget(window);
}

// Calls the procedure directly and returns its result; nothing is queued. An unknown handle gives
// 0.
intptr_t X11WindowHost::sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto it = windows_.find(window);
    // Windows of other programs do not take our messages (the parent notice).
    if (it == windows_.end()) return 0;
    return it->second.procedure->windowHandler(window, message, wParam, lParam);
}

// The timer id and period are ignored: the beat follows the display's refresh rate. There is one
// beat for the whole host, so starting a timer restarts it for every window.
void X11WindowHost::startTimer(uintptr_t window, uint32_t, uint32_t) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.timer = true;
    beat_.setRefreshRate(refreshRate_());
    beat_.restart(Clock::now());
}

void X11WindowHost::stopTimer(uintptr_t window, uint32_t) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.timer = false;
}

// Only sets a flag, so several calls before the next paint lead to a single WM_PAINT.
void X11WindowHost::invalidate(uintptr_t window) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.invalid = true;
}

void X11WindowHost::swapBuffers(uintptr_t window) { glXSwapBuffers(display_, Window(window)); }

// Calls add up as with the Windows ShowCursor: from 0, two hides give -2, and the pointer stays
// hidden until two shows bring the count back to 0.
void X11WindowHost::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    applyCursor();
}

void X11WindowHost::applyCursor() {
    // With None a window has no cursor of its own and shows its parent's.
    for (const auto& [handle, entry] : windows_)
        if (entry.owned) XDefineCursor(display_, Window(handle), cursorCount_ < 0 ? blankCursor_ : None);
    XFlush(display_);
}

ClientSize X11WindowHost::clientSize(uintptr_t window) {
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display_, Window(window), &attributes)) return {};
    return {uint32_t(attributes.width), uint32_t(attributes.height)};
}

// Tries the event filter first, then screen changes, then the foreign windows being followed, and
// last our own windows. An event that leads to no message leaves `message` as kWmNull, which the
// caller has set.
void X11WindowHost::handleEvent(XEvent& event, uint32_t& message) {
    if (eventFilter_ && eventFilter_(event)) return;
    if (isScreenChange(event)) {
        tellDisplayChange(event, message);
        return;
    }
    // For structure events this field is the window the event was reported to, while
    // xconfigure.window and its like name the window it is about. Comparing the two below leaves
    // out events that concern a child.
    const uintptr_t window = event.xany.window;
    if (event.type == ConfigureNotify && event.xconfigure.window == Window(window)) {
        if (auto followed = followed_.find(window); followed != followed_.end() && windows_.count(followed->second)) {
            // Only the X window is resized here; its own ConfigureNotify then brings the saver
            // WM_SIZE. X rejects a size of 0, hence the lower bound of 1.
            XResizeWindow(display_, Window(followed->second), std::max(event.xconfigure.width, 1),
                          std::max(event.xconfigure.height, 1));
            return;
        }
    }
    if ((event.type == MapNotify || event.type == UnmapNotify) && event.xmap.window == Window(window)) {
        // The window we draw into, or one of its ancestors, went out of sight
        // (or back): the child can be seen when the whole chain is mapped.
        auto followed = followed_.find(window);
        auto ancestor = ancestors_.find(window);
        const uintptr_t childWindow = followed != followed_.end()   ? followed->second
                                      : ancestor != ancestors_.end() ? ancestor->second
                                                                     : 0;
        if (childWindow != 0) {
            if (auto child = windows_.find(childWindow); child != windows_.end()) {
                Window parent = 0;
                for (const auto& [watched, filler] : followed_)
                    if (filler == childWindow) parent = Window(watched);
                // The event alone does not settle it: when an inner ancestor is mapped again while
                // an outer one is still unmapped, the child stays out of sight. So the followed
                // window is asked, whose map state covers the whole chain.
                child->second.parentMapped = parent != 0 && viewable(parent);
                tellVisibility(child->first, child->second, message);
            }
            return;
        }
    }
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Entry& entry = it->second;
    WindowProcedure& procedure = *entry.procedure;

    if (event.type == DestroyNotify && event.xdestroywindow.window == Window(window)) {
        // Gone with its parent (or its owner destroyed it): tell the saver, destroy nothing.
        message = kWmDestroy;
        entry.owned = false;
        procedure.windowHandler(window, kWmDestroy, 0, 0);
        // Erased by handle and not by iterator, because the handler may already have removed the
        // entry.
        windows_.erase(window);
        return;
    }
    if (event.type == ConfigureNotify) {
        const uint32_t width = uint32_t(event.xconfigure.width);
        const uint32_t height = uint32_t(event.xconfigure.height);
        // X also sends ConfigureNotify for moves and restacking; without a new size there is
        // nothing to tell.
        if (width == entry.width && height == entry.height) return;
        entry.width = width;
        entry.height = height;
        message = kWmSize;
        procedure.windowHandler(window, kWmSize, 0, makePointParam(width, height));
        return;
    }
    if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow_) {
        // The window manager's close button: the host closes the window.
        message = kWmClose;
        procedure.windowHandler(window, kWmClose, 0, 0);
        return;
    }
    if (event.type == Expose) {
        // The paint itself waits until dispatchNextMessage finds the event queue empty, so a burst
        // of Expose events costs one repaint.
        entry.invalid = true;
        return;
    }
    if (event.type == MapNotify || event.type == UnmapNotify) {
        entry.mapped = event.type == MapNotify;
        tellVisibility(window, entry, message);
        return;
    }
    if (event.type == VisibilityNotify) {
        entry.obscured = event.xvisibility.state == VisibilityFullyObscured;
        tellVisibility(window, entry, message);
        return;
    }
    const bool button = event.type == ButtonPress || event.type == ButtonRelease;
    X11Input input{event.type,
                   button ? event.xbutton.button : 0u,
                   button ? event.xbutton.x : event.type == MotionNotify ? event.xmotion.x : 0,
                   button ? event.xbutton.y : event.type == MotionNotify ? event.xmotion.y : 0,
                   event.type == FocusOut ? event.xfocus.mode : 0,
                   event.type == FocusOut ? event.xfocus.detail : 0};
    // Index 0 is the symbol without modifiers, so Shift+A gives the same key as A, as a Windows
    // virtual-key code does.
    if (event.type == KeyPress) input.keysym = XLookupKeysym(&event.xkey, 0);
    if (event.type == MotionNotify) input.state = event.xmotion.state;
    const TranslatedMessage translated = allPointerInput_ ? translateX11PointerInput(input) : translateX11Input(input);
    if (translated.message == kWmNull) return;
    message = translated.message;
    procedure.windowHandler(window, translated.message, translated.wParam, translated.lParam);
}

// Combines three conditions and tells the saver only when the result changes. A window that gets
// fully covered hears WM_SHOWWINDOW with 0; if it is then unmapped as well, nothing more is sent.
// The new state is stored before the call, because the handler may drop the entry.
void X11WindowHost::tellVisibility(uintptr_t window, Entry& entry, uint32_t& message) {
    const bool shown = entry.mapped && entry.parentMapped && !entry.obscured;
    if (shown == entry.shown) return;
    entry.shown = shown;
    message = kWmShowWindow;
    entry.procedure->windowHandler(window, kWmShowWindow, shown ? 1 : 0, 0);
}

// Asks for the power state at most once per period and sends a message only when it differs from
// the last one seen. Returns true when it sent one, which then counts as this call's message.
bool X11WindowHost::pollDisplayPower(uint32_t& message) {
    const Clock::time_point now = Clock::now();
    if (!dpmsAvailable_ || windows_.empty() || now < nextPowerCheck_) return false;
    nextPowerCheck_ = now + kPowerCheckPeriod;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display_, &level, &enabled)) return false;
    // Standby and suspend blank the screen as well as off does.
    const bool off = enabled && level != DPMSModeOn;
    if (off == displayOff_) return false;
    displayOff_ = off;
    // Told the way Windows tells a window that registered for the display's state.
    PowerBroadcastSetting setting = displayStateSetting(off);
    // The handles are copied first: a handler that closes a window would otherwise change the map
    // under the loop. sendMessage skips those that are gone.
    std::vector<uintptr_t> open;
    for (const auto& [handle, entry] : windows_) open.push_back(handle);
    for (uintptr_t handle : open)
        sendMessage(handle, kWmPowerBroadcast, kPbtPowerSettingChange, reinterpret_cast<intptr_t>(&setting));
    message = kWmPowerBroadcast;
    return true;
}

// Returns false when there is nothing to do now, which is the moment to call idle. The order sets
// the priority: failure, close request, power state, X events, quit, paint, timer. Painting and
// frames therefore wait until input has been handled.
bool X11WindowHost::dispatchNextMessage(uint32_t& message, uintptr_t& wParam) {
    message = kWmNull;
    wParam = 0;
    if (!failure_.empty()) {
        // A window or context that could not be set up ends the run: close
        // what is open (the display mode and the cursor come back), then quit.
        if (!windows_.empty()) {
            std::vector<uintptr_t> open;
            for (const auto& [handle, entry] : windows_) open.push_back(handle);
            // Every window is asked to close first, and forget then removes those whose handler
            // did not. That leaves windows_ empty, so the next call reaches WM_QUIT.
            for (uintptr_t handle : open) sendMessage(handle, kWmClose, 0, 0);
            for (uintptr_t handle : open) forget(handle);
            message = kWmClose;
            return true;
        }
        message = kWmQuit;
        return true;
    }
    // The flag stays set, so closing_ keeps one request from sending WM_CLOSE on every call. A
    // request that arrives before any window is open waits for one.
    if (closeRequested && !closing_ && !windows_.empty()) {
        closing_ = true;
        std::vector<uintptr_t> open;
        for (const auto& [handle, entry] : windows_) open.push_back(handle);
        for (uintptr_t handle : open) sendMessage(handle, kWmClose, 0, 0);
        message = kWmClose;
        return true;
    }
    if (pollDisplayPower(message)) return true;
    if (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handleEvent(event, message);
        return true;
    }
    // As on Windows, WM_QUIT comes after the events already waiting.
    if (quitPending_) {
        quitPending_ = false;
        message = kWmQuit;
        wParam = uintptr_t(quitCode_);
        return true;
    }
    // Returns right after the first paint: the handler may have changed windows_, and the loop
    // could not go on from there. The same holds for the timer loop below.
    for (auto& [handle, entry] : windows_) {
        if (!entry.invalid) continue;
        entry.invalid = false;
        message = kWmPaint;
        entry.procedure->windowHandler(handle, kWmPaint, 0, 0);
        return true;
    }
    if (Clock::now() < beat_.next()) return false;
    // The beat is shared, so each one yields a single WM_TIMER, for the first window in the map
    // with a timer running.
    for (auto& [handle, entry] : windows_) {
        if (!entry.timer) continue;
        beat_.tick(Clock::now());
        message = kWmTimer;
        entry.procedure->windowHandler(handle, kWmTimer, 101, 0);
        return true;
    }
    return false;
}

void X11WindowHost::idle(uint32_t milliseconds) {
    // poll does not send what Xlib has buffered, so without this requests could sit unsent through
    // the whole wait.
    XFlush(display_);
    auto wait = std::chrono::milliseconds(milliseconds);
    // Windows nobody can see draw nothing, so their frame beat wakes no one.
    const bool timing =
        std::any_of(windows_.begin(), windows_.end(), [this](const auto& w) { return drawing(w.second); });
    if (timing) {
        // Up to the latest beat the saver's wait still reaches: a capped
        // saver waits for its frame's time, and the beats before that one
        // would only wake it to refuse the tick. An uncapped saver's short
        // wait reaches at most the next beat, as before.
        const Clock::time_point now = Clock::now();
        // With the next beat in 10 ms, a period of 16 ms and a wait of 50 ms, the beat moves to 26
        // and then 42; 58 would be past the wait, so the sleep is 42 ms. With a wait of 5 ms the
        // beat stays at 10 and the clamp gives 5.
        Clock::time_point beat = beat_.next();
        while (beat + beat_.period() <= now + wait) beat += beat_.period();
        // Rounded up, because waking a fraction of a millisecond early would find the beat not yet
        // due. A beat already past gives a negative value, which the clamp turns into 0.
        const auto untilFrame = std::chrono::ceil<std::chrono::milliseconds>(beat - now);
        wait = std::clamp(untilFrame, std::chrono::milliseconds(0), wait);
    }
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    // Wakes early when the server sends something, and also when a signal interrupts it, so a
    // close request is noticed without waiting out the time. Events Xlib has already queued do not
    // wake it; dispatchNextMessage must have emptied the queue before.
    poll(&connection, 1, int(wait.count()));
}

// Only records the request; dispatchNextMessage delivers it once. A second call before that
// replaces the exit code.
void X11WindowHost::postQuit(int exitCode) {
    quitPending_ = true;
    quitCode_ = exitCode;
}

} // namespace vantolux
