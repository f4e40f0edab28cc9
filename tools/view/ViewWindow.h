#pragma once
// The view's window on any platform: a WindowProcedure over the WindowHost
// seam. It sets the OpenGL context up, draws on the host's frame timer,
// picks finished reloads up, and turns keys, the mouse and dropped files into
// the view's actions. The platform gives the host and what only it can do.
#include <chrono>
#include <functional>
#include <string>

#include "base/WindowsMessages.h"
#include "seams/WindowHost.h"
#include "view/Reloader.h"
#include "view/ViewSession.h"

namespace vantolux::view {

// Mouse messages the view answers beyond the screen saver's.
using vantolux::kMkLButton;
using vantolux::kMkMButton;
using vantolux::kMkShift;
using vantolux::kWheelDelta;
using vantolux::kWmDropFiles;
using vantolux::kWmLButtonDblClk;
using vantolux::kWmLButtonUp;
using vantolux::kWmMButtonDown;
using vantolux::kWmMButtonUp;
using vantolux::kWmMouseWheel;

// What the platform does for the window; any may be unset.
struct WindowActions {
    std::function<void(uintptr_t window, const std::string& title)> setTitle;
    // F11: full screen on or off.
    std::function<void(uintptr_t window)> toggleFullScreen;
    // The file named by WM_DROPFILES's wParam (UTF-8; empty: none).
    std::function<std::string(uintptr_t drop)> droppedFile;
};

class ViewWindow final : public WindowProcedure {
public:
    ViewWindow(WindowHost& host, ViewSession& session, Reloader& reloader, ViewLoad& load, WindowActions actions);

    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Runs the host's message loop until the window is closed; the exit code.
    int run();
    // Set when the OpenGL context could not be made.
    bool failed() const { return failed_; }

private:
    using Clock = std::chrono::steady_clock;

    void drawFrame(uintptr_t window);
    void key(uintptr_t window, ViewKey key);
    void mouse(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void open(const std::string& file);

    WindowHost& host_;
    ViewSession& session_;
    Reloader& reloader_;
    ViewLoad& load_;
    WindowActions actions_;
    uintptr_t window_ = 0;
    uint32_t width_ = 1;
    uint32_t height_ = 1;
    bool failed_ = false;
    bool saveRequested_ = false;
    Clock::time_point lastFrame_ = Clock::now();
    Clock::time_point lastTitle_ = Clock::time_point();
    Clock::time_point lastClick_ = Clock::time_point();
    std::string shownTitle_;
    unsigned framesSinceTitle_ = 0;
    double framesPerSecond_ = 0.0;
    bool dragging_ = false;
    int dragX_ = 0;
    int dragY_ = 0;
};

} // namespace vantolux::view
