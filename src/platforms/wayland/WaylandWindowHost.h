#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platforms/wayland/WaylandConnection.h"
#include "platforms/wayland/WaylandSurfaceRoles.h"
#include "render/Views.h"
#include "seams/DisplayModes.h"
#include "seams/WindowHost.h"

struct wl_surface_listener;

namespace vantolux {

class EglContext;

// The saver's full-screen window on a Wayland compositor: one layer-shell
// surface per output, anchored to every edge (a full-screen window per output
// where the compositor has no layer shell). The shell sees one window the
// size of the virtual screen (the outputs that show something, side by side
// in buffer pixels, the first output first); it is drawn once into the
// context's frame, and each output's part is copied to its surface when the
// compositor asked for a frame there (an output that is off or covered asks
// for none, so it costs nothing). Outputs that come, go or change scale reach
// the saver as WM_DISPLAYCHANGE; no surface left to show on as the
// display-state notice, so nothing is drawn. As a window host for a tool it
// makes one ordinary window instead, of the size asked for, which the user
// can resize.
class WaylandWindowHost : public WindowHost, private WaylandEvents, private SurfaceRoleEvents {
public:
    enum class Role {
        kSaver,      // the overlay layer, the keyboard held exclusively
        kWallpaper,  // the background layer, no input at all
        kWindow,     // one ordinary window (createChildWindow on the desktop, 0)
    };
    WaylandWindowHost(WaylandConnection& connection, EglContext& egl, Role role);
    ~WaylandWindowHost() override;

    // A termination signal closes the window at the next turn of the loop. Signal-safe.
    static void requestCloseFromSignal();

    // Puts a surface on every output and waits for the sizes the compositor
    // gives them; false with the reason in `why` (no shell to use, no output).
    bool prepareSurfaces(std::string& why);
    // The surfaces are full-screen windows: the compositor has no layer shell.
    bool usesWindows() const { return usesWindows_; }
    // Why the window could not be set up or went away; empty if all is well.
    const std::string& failure() const { return failure_; }

    // The parts of the frame that outputs show, the first output first.
    std::vector<MonitorRect> monitors();
    // The first showing output's buffer size and refresh rate.
    DisplayModeSettings primaryMode() const;
    // The ordinary window's title.
    void setTitle(uintptr_t window, const std::string& title);
    // The ordinary window full screen or back; the compositor's new size
    // arrives as WM_SIZE.
    void toggleFullScreen(uintptr_t window);

    void registerWindowClass() override {}
    void unregisterWindowClass() override {}
    uintptr_t createChildWindow(uintptr_t, int32_t, int32_t, uint32_t, uint32_t, WindowProcedure&) override;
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
    static constexpr uintptr_t kWindow = 1;

    struct Queued {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    void outputsChanged() override;
    void outputRemoving(WaylandOutput& output) override;
    void pointerEntered(wl_pointer* pointer, wl_surface* surface, uint32_t serial, double x, double y) override;
    void pointerGone(wl_pointer* pointer) override;
    void touchDown(wl_surface* surface, double x, double y) override;
    void touchUp() override;
    // The output whose surface this is; null for none of the window's.
    WaylandOutput* outputOf(const wl_surface* surface);
    void pointerMoved(double x, double y) override;
    void buttonPressed(uint32_t button) override;
    void buttonReleased(uint32_t button) override;
    void wheelTurned(int steps) override;
    void keyPressed(uint32_t virtualKey) override;
    void configured(WaylandOutput& output, uint32_t width, uint32_t height) override;
    void surfaceClosed(WaylandOutput& output) override;
    void scaleChanged(WaylandOutput& output) override;
    // The ordinary window went onto (or off) an output: its buffer follows
    // the largest scale among the outputs it is on.
    void windowEnteredOutput(wl_output* output, bool entered);
    void followWindowScale();
    static const wl_surface_listener kWindowSurfaceListener;

    // Calls `visit` with each surface the window shows on: one per output,
    // or the ordinary window's own.
    template <typename Visit> void forEachSurface(Visit visit) const;
    void createSurface(WaylandOutput& output);
    void createEglSurface(WaylandOutput& output);
    void destroySurface(WaylandOutput& output);
    std::vector<MonitorRect> plannedLayout() const;
    bool frameWanted() const;
    // Tells the views which outputs want a picture this frame.
    void wantDueParts();
    bool anyShowing() const;
    void queue(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool closeAll(uint32_t& message);
    void fail(const std::string& why);

    WaylandConnection& connection_;
    EglContext& egl_;
    bool wallpaper_;
    bool windowed_;
    bool fullScreen_ = false;
    std::unique_ptr<WaylandOutput> ownWindow_;  // the ordinary window's surface
    std::vector<wl_output*> windowOutputs_;      // the outputs it is on
    bool usesWindows_ = false;
    WindowProcedure* procedure_ = nullptr;
    uintptr_t window_ = 0;
    ClientSize size_;
    bool timer_ = false;
    bool invalid_ = false;
    bool outputsChanged_ = false;
    bool displayOff_ = false;
    bool quitPending_ = false;
    int quitCode_ = 0;
    bool closing_ = false;
    bool windowCloseAsked_ = false;  // a full-screen window was asked to close
    int cursorCount_ = 0;
    wl_pointer* enteredPointer_ = nullptr;  // the pointer last over the window
    uint32_t enterSerial_ = 0;
    WaylandOutput* pointerOutput_ = nullptr;
    intptr_t pointerAt_ = 0;    // where the pointer is, as a message's lParam
    bool leftHeld_ = false;
    bool middleHeld_ = false;
    std::deque<Queued> queued_;
    std::vector<MonitorRect> reported_;  // the layout the shell last read
    std::string failure_;
    Clock::duration framePeriod_;
    Clock::time_point nextFrame_;
    Clock::time_point reopenAt_{};
    std::vector<ViewRect> wanted_;  // the parts due this frame, kept for its storage
    bool onlyWanted_ = false;       // this frame draws the wanted outputs alone  // when closed layer surfaces are made again
};

template <typename Visit> void WaylandWindowHost::forEachSurface(Visit visit) const {
    if (windowed_) {
        if (ownWindow_) visit(*ownWindow_);
        return;
    }
    for (const auto& output : connection_.outputs()) visit(*output);
}

} // namespace vantolux
