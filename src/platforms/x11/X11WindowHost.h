#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "platforms/x11/FrameBeat.h"
#include "seams/WindowHost.h"

namespace vantolux {

class GlxPixelFormatDriver;

// Screen-saver windows on an X display. X events become the Windows messages
// the shell understands; the frame timer is paced to the display's refresh
// rate, and the run loop sleeps on the X connection between frames, so an
// idle saver does not spin. XRandR's screen changes reach full-screen windows
// as WM_DISPLAYCHANGE.
class X11WindowHost : public WindowHost {
public:
    // `refreshRate` tells the display's rate now; it is asked again when a
    // frame timer starts (after a configured mode was applied) and on every
    // screen change, and the frame beat follows.
    X11WindowHost(Display* display, GlxPixelFormatDriver& driver, std::function<uint32_t()> refreshRate);
    ~X11WindowHost() override;

    // A termination signal closes every window at the next turn of the loop,
    // so the display mode and the grabs are given back. Signal-safe.
    static void requestCloseFromSignal();

    // XScreenSaver's convention: a child window request fills the whole
    // given window, whatever the position and size asked for, and follows
    // the window's size from then on.
    void fillParentWindows(bool fill) { fillParent_ = fill; }
    // Why a window or its OpenGL context could not be set up; empty if all
    // went well. Once set, the message loop closes every window and quits.
    const std::string& failure() const { return failure_; }
    // A child of the root window is a window of its own on the desktop: it
    // gets this size and a close button from the window manager.
    void setTopLevelSize(uint32_t width, uint32_t height);
    // Windows made from now on also report the left button's release and the
    // wheel (translateX11PointerInput): interactive windows, not savers.
    void reportAllPointerInput(bool all) { allPointerInput_ = all; }
    void setTitle(uintptr_t window, const std::string& title);
    // Sees every event first (a drag-and-drop conversation, say); returning
    // true takes it, and the host does nothing more with it.
    void filterEvents(std::function<bool(XEvent&)> filter) { eventFilter_ = std::move(filter); }

    void registerWindowClass() override {}
    void unregisterWindowClass() override {}
    uintptr_t createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                WindowProcedure& procedure) override;
    uintptr_t createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                     WindowProcedure& procedure) override;
    void resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) override;
    void destroyWindow(uintptr_t window) override;
    intptr_t sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t defaultHandling(uintptr_t, uint32_t, uintptr_t, intptr_t) override { return 0; }
    void startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) override;
    void stopTimer(uintptr_t window, uint32_t id) override;
    void invalidate(uintptr_t window) override;
    void beginPaint(uintptr_t) override {}
    void swapBuffers(uintptr_t window) override;
    void endPaint(uintptr_t) override {}
    void showCursor(bool show) override;
    ClientSize clientSize(uintptr_t window) override;
    bool dispatchNextMessage(uint32_t& message, uintptr_t& wParam) override;
    void idle(uint32_t milliseconds) override;
    void postQuit(int exitCode) override;
    void setScreenSaverRunning(bool) override {}

private:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        WindowProcedure* procedure = nullptr;
        bool owned = false;  // still to be destroyed here
        bool fullScreen = false;
        bool invalid = false;
        bool timer = false;
        uint32_t width = 0;
        uint32_t height = 0;
        // What the saver was last told: mapped, in a mapped parent, and not
        // fully covered by other windows.
        bool mapped = true;
        bool parentMapped = true;
        bool obscured = false;
        bool shown = true;
    };

    uintptr_t create(Window parent, int32_t x, int32_t y, uint32_t width, uint32_t height, bool fullScreen,
                     WindowProcedure& procedure);
    void deliverCreation(uintptr_t window, WindowProcedure& procedure, uint32_t width, uint32_t height);
    void takeInput(Window window);
    void handleEvent(XEvent& event, uint32_t& message);
    bool isScreenChange(const XEvent& event) const;
    void tellDisplayChange(XEvent& event, uint32_t& message);
    void watchScreenChanges(bool watch);
    void forget(uintptr_t window);
    void tellVisibility(uintptr_t window, Entry& entry, uint32_t& message);
    void watchAncestors(Window followed, uintptr_t child);
    // Whether the followed window and every ancestor of it are mapped.
    bool viewable(Window followed);
    bool pollDisplayPower(uint32_t& message);
    bool drawing(const Entry& entry) const { return entry.timer && entry.shown && !displayOff_; }
    void applyCursor();
    void fail(const std::string& why);
    static std::string hex(uintptr_t value);

    Display* display_;
    GlxPixelFormatDriver& driver_;
    std::map<uintptr_t, Entry> windows_;
    Colormap colormap_ = 0;
    Cursor blankCursor_ = 0;
    int cursorCount_ = 0;
    bool fillParent_ = false;
    bool allPointerInput_ = false;
    std::function<bool(XEvent&)> eventFilter_;
    uint32_t topLevelWidth_ = 800;
    uint32_t topLevelHeight_ = 600;
    Atom deleteWindow_ = 0;
    std::map<uintptr_t, uintptr_t> followed_;  // window of another program -> our child filling it
    // The ancestors of a followed window up to the root -> our child: any of
    // them unmapped (an iconified dialog) hides the child.
    std::map<uintptr_t, uintptr_t> ancestors_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    bool closing_ = false;
    bool swapIntervalTried_ = false;
    int randrEventBase_ = -1;  // -1 without XRandR
    std::string failure_;
    std::function<uint32_t()> refreshRate_;
    FrameBeat beat_;
    // DPMS has no events: its state is asked for now and then.
    bool dpmsAvailable_ = false;
    bool displayOff_ = false;
    Clock::time_point nextPowerCheck_;
};

} // namespace vantolux
