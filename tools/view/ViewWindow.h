#pragma once
// The view's window on any platform: a WindowProcedure over the WindowHost
// seam. It sets the OpenGL context up, draws on the host's frame timer,
// picks finished reloads up, and turns keys and the mouse into the view's
// actions. The platform gives the host and a way to set the title.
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
using vantolux::kWheelDelta;
using vantolux::kWmLButtonDblClk;
using vantolux::kWmLButtonUp;
using vantolux::kWmMouseWheel;

class ViewWindow final : public WindowProcedure {
public:
    using SetTitle = std::function<void(uintptr_t window, const std::string& title)>;

    ViewWindow(WindowHost& host, ViewSession& session, Reloader& reloader, SetTitle setTitle);

    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Runs the host's message loop until the window is closed; the exit code.
    int run();
    // Set when the OpenGL context could not be made.
    bool failed() const { return failed_; }

private:
    using Clock = std::chrono::steady_clock;

    void drawFrame(uintptr_t window);
    void mouse(uint32_t message, uintptr_t wParam, intptr_t lParam);

    WindowHost& host_;
    ViewSession& session_;
    Reloader& reloader_;
    SetTitle setTitle_;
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
