#pragma once
#include <cstdint>
#include <vector>

#include "base/WindowsMessages.h"
#include "render/Views.h"
#include "seams/DisplayModes.h"
#include "seams/WindowHost.h"
#include "shell/DisplayMode.h"
#include "shell/FramePacer.h"
#include "shell/LoadingScreen.h"

namespace vantolux {

class DisplayModes;
class SettingsNode;

// Owns the screen-saver window and drives its frames: full screen or as a
// child inside a host window. Messages arrive as plain Windows numbers, so
// every host (and the tests) drives the same logic.
class ScreenSaver : public WindowProcedure {
public:
    static constexpr uint32_t kTimerId = 101;
    static constexpr uint32_t kTimerPeriod = 1;
    // Mouse moves to new places that full screen tolerates before closing.
    static constexpr uint32_t kIgnoredMouseMoves = 5;
    // The run loop's wait when nothing is queued: while frames are drawn, and
    // while none are because nothing of the window can be seen.
    static constexpr uint32_t kIdleWait = 10;
    static constexpr uint32_t kHiddenIdleWait = 250;

    // Fills the display-mode list from `display`.
    ScreenSaver(WindowHost& host, DisplayModes& display, SettingsNode& settings);
    // A window still open (a run left by an error) is destroyed first: the
    // host must never deliver messages to a procedure that is gone.
    ~ScreenSaver();
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;

    // A preview window filling the given part of `parent`.
    void begin(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height);
    // The full-screen window over every monitor, in the configured display
    // mode if there is one (the primary monitor's). Throws when the window cannot be made, with the display mode restored
    // and the pointer left shown.
    void Initialise(uintptr_t parent);
    // Closes the window if it is still open.
    void Finalise();

    bool isRunning() const { return running_; }
    // The window, 0 before creation and once destroyed.
    uintptr_t window() const { return window_; }
    const std::vector<DisplayMode>& displayModes() const { return displayModes_; }

    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // One displayed frame: an upload behind the loading screen, or the theme's frame.
    void drawFrame();

    uint32_t cacheTotal() const { return cacheTotal_; }
    uint32_t cacheDone() const { return cacheDone_; }
    bool themeInitialised() const { return themeInitialised_; }
    bool isInterruptable() const { return interruptable_; }
    uint32_t mouseMoves() const { return mouseMoves_; }
    // False while the window is hidden or minimised, or the display is off:
    // then no frame is drawn, while the themes' clocks keep running.
    bool canBeSeen() const { return shown_ && !minimised_ && !displayOff_; }
    // How long the run loop may sleep when nothing is queued: until the next
    // frame is due, or long while nothing can be seen.
    uint32_t idleMilliseconds() const;
    // The monitors the full-screen window covers, the primary first; none for a preview.
    const std::vector<MonitorRect>& monitors() const { return monitors_; }

private:
    bool inputMayInterrupt(uintptr_t window) const;
    intptr_t interrupt(uintptr_t window, const char* why);
    intptr_t onMouseMove(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void onCreate(uintptr_t window);
    // Renderer/MaxFps: a cap on the clock, or 0 for the display's pace.
    void startPacing(uintptr_t window);
    void onDestroy(uintptr_t window);
    void onClose(uintptr_t window);
    void startWindow(uintptr_t window);
    void resetRun(uintptr_t parent, bool preview);
    void cacheNextItem();
    void setVisibility(bool shown, bool minimised, bool displayOff);
    intptr_t onPowerSettingChange(const PowerBroadcastSetting* setting);
    void onSize(uint32_t width, uint32_t height);
    void followMonitors(uintptr_t window);
    void applyViews();

    WindowHost& host_;
    DisplayModes& display_;
    SettingsNode& settings_;
    std::vector<DisplayMode> displayModes_;
    LoadingScreen loadingScreen_;
    uintptr_t parentWindow_ = 0;
    uintptr_t window_ = 0;
    uint32_t cacheTotal_ = 0;
    uint32_t cacheDone_ = 0;
    bool cachingStarted_ = false;
    bool themeInitialised_ = false;
    bool preview_ = false;
    bool running_ = false;
    uint32_t mouseMoves_ = 0;
    int32_t lastMouseX_ = -1;
    int32_t lastMouseY_ = -1;
    bool interruptable_ = false;
    FramePacer pacer_;
    bool shown_ = true;
    bool minimised_ = false;
    bool displayOff_ = false;
    std::vector<MonitorRect> monitors_;
    std::vector<ViewRect> views_;
    ClientSize clientSize_;
};

} // namespace vantolux
