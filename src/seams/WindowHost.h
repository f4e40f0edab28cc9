#pragma once
#include <cstdint>

namespace vantolux {

// Receives a window's messages with the Windows numeric values as plain data.
class WindowProcedure {
public:
    virtual intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~WindowProcedure() = default;
};

struct ClientSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// What the screen-saver window and the run loop ask of the windowing system:
// user32 on Windows, Xlib on X11, a recorder in tests. Windows are handles
// (0 = none). Messages to a window (creation, sizing, closing, destruction)
// are delivered synchronously to its procedure, as SendMessage does.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The window class every screen-saver window uses; registering twice is harmless.
    virtual void registerWindowClass() = 0;
    virtual void unregisterWindowClass() = 0;

    // WS_CHILD inside `parent` at the given place; delivers WM_CREATE and
    // WM_SIZE before it returns. 0 when no window could be made.
    virtual uintptr_t createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                        WindowProcedure& procedure) = 0;
    // A top-most borderless window that takes input, owned by `owner`, at the
    // top-left corner of the virtual screen (the rectangle around every
    // monitor; (0, 0) with one monitor).
    virtual uintptr_t createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                             WindowProcedure& procedure) = 0;
    // The monitors changed: the full-screen window goes back to the virtual
    // screen's corner with this size. WM_SIZE follows when the size changes
    // (at once or from the run loop).
    virtual void resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) = 0;
    // Delivers WM_DESTROY to the window's procedure before it returns.
    virtual void destroyWindow(uintptr_t window) = 0;

    // SendMessageA: runs the target's procedure now and returns its result.
    virtual intptr_t sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // DefWindowProcA: what the system does with a message the procedure passes on.
    virtual intptr_t defaultHandling(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

    virtual void startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) = 0;
    // Renderer/MaxFps=0: each swap of `window` is to wait for the display's
    // next refresh, and the next frame's tick to follow it at once. False
    // when the host has no way to make it wait; the saver then spaces frames
    // by the refresh rate. Hosts whose frame ticks already keep the display's
    // pace (one per refresh) answer true and change nothing.
    virtual bool paceSwapsByDisplay(uintptr_t window) {
        (void)window;
        return true;
    }
    virtual void stopTimer(uintptr_t window, uint32_t id) = 0;
    // Asks for a WM_PAINT without erasing the background.
    virtual void invalidate(uintptr_t window) = 0;

    // BeginPaint / SwapBuffers on the window's device / EndPaint.
    virtual void beginPaint(uintptr_t window) = 0;
    virtual void swapBuffers(uintptr_t window) = 0;
    virtual void endPaint(uintptr_t window) = 0;

    virtual void showCursor(bool show) = 0;
    virtual ClientSize clientSize(uintptr_t window) = 0;

    // The run loop: removes and dispatches one queued message if there is
    // one, reporting its number and wParam (for WM_QUIT, the exit code given
    // to postQuit); false when the queue is empty.
    virtual bool dispatchNextMessage(uint32_t& message, uintptr_t& wParam) = 0;
    // Sleep while the queue is empty.
    virtual void idle(uint32_t milliseconds) = 0;
    // Queues WM_QUIT, which ends the run loop.
    virtual void postQuit(int exitCode) = 0;

    // The system's "a screen saver is running" flag (full-screen runs only).
    virtual void setScreenSaverRunning(bool running) = 0;
};

} // namespace vantolux
