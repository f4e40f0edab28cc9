#include "shell/ScreenSaver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "render/OpenGL.h"
#include "render/Views.h"
#include "scene/SceneTables.h"
#include "settings/FrameRateSetting.h"
#include "settings/SettingsNode.h"
#include "shell/MonitorViews.h"
#include "base/Log.h"
#include "base/WindowsMessages.h"
#include "themes/Theme.h"

namespace vantolux {

namespace {

bool logEnabled(SettingsNode& settings) { return readSetting(settings, "Debug/Log") != 0; }

const char* scopedName(uint32_t message) {
    switch (message) {
    case kWmCreate: return "WM_CREATE";
    case kWmDestroy: return "WM_DESTROY";
    case kWmClose: return "WM_CLOSE";
    case kWmSize: return "WM_SIZE";
    case kWmActivateApp: return "WM_ACTIVATEAPP";
    case kWmUser: return "WM_USER";
    case kWmPowerBroadcast: return "WM_POWERBROADCAST";
    default: return nullptr;
    }
}

} // namespace

ScreenSaver::ScreenSaver(WindowHost& host, DisplayModes& display, SettingsNode& settings)
    : host_(host), display_(display), settings_(settings), displayModes_(enumerateDisplayModes(display)) {}

ScreenSaver::~ScreenSaver() {
    if (window_ != 0) host_.destroyWindow(window_);
}

void ScreenSaver::resetRun(uintptr_t parent, bool preview) {
    preview_ = preview;
    running_ = true;
    parentWindow_ = parent;
    interruptable_ = false;
    lastMouseX_ = -1;
    lastMouseY_ = -1;
    mouseMoves_ = 0;
    shown_ = true;
    minimised_ = false;
    displayOff_ = false;
}

void ScreenSaver::startWindow(uintptr_t window) {
    window_ = window;
    Log::message("Window created with handle %u", uint32_t(window));
    if (window != 0) host_.sendMessage(window, kWmUser, 0, 0);
}

void ScreenSaver::begin(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    if (logEnabled(settings_)) Log::open(Log::kFileName);
    LogScope scope("ScreenSaver::begin(parentWindowHandle:%u, x:%u, y:%u, width:%u, height:%u)", uint32_t(parent),
                   uint32_t(x), uint32_t(y), width, height);
    host_.registerWindowClass();
    resetRun(parent, true);
    // A preview draws its window whole, whatever the monitors.
    monitors_.clear();
    startWindow(host_.createChildWindow(parent, x, y, width, height, *this));
    const SceneTables& s = scene();
    cacheTotal_ = uint32_t(s.geometries.size() + s.textures.size());
    cacheDone_ = 0;
    cachingStarted_ = false;
    themeInitialised_ = false;
}

void ScreenSaver::Initialise(uintptr_t parent) {
    if (logEnabled(settings_)) Log::open(Log::kFileName);
    LogScope scope("ScreenSaver::Initialise(parentWindowHandle:%u)", uint32_t(parent));
    applyConfiguredDisplayMode(display_, settings_);
    try {
        const DisplayMode mode = currentDisplayMode(display_);
        monitors_ = display_.monitors();
        const ClientSize size = virtualScreenSize(monitors_, {mode.width, mode.height});
        if (monitors_.size() > 1)
            Log::message("Covering %u monitors, %ux%u", uint32_t(monitors_.size()), size.width, size.height);
        host_.registerWindowClass();
        resetRun(parent, false);
        startWindow(host_.createFullScreenWindow(parent, size.width, size.height, *this));
        if (window_ == 0) throw std::runtime_error("the full-screen window could not be created");
    } catch (...) {
        // Nothing will run, so nothing may stay changed: the desktop gets its
        // mode back and the pointer, not hidden yet, stays.
        running_ = false;
        Log::message("Resetting display");
        restoreDisplayMode(display_);
        throw;
    }
    Log::message("Hiding mouse pointer");
    host_.showCursor(false);
    const SceneTables& s = scene();
    cacheTotal_ = uint32_t(s.geometries.size() + s.textures.size());
    cacheDone_ = 0;
    cachingStarted_ = false;
    themeInitialised_ = false;
}

void ScreenSaver::Finalise() {
    {
        LogScope scope("ScreenSaver::Finalise()");
        if (running_ && window_ != 0) {
            Log::message("Window is still open and is being told to close");
            host_.sendMessage(window_, kWmClose, 0, 0);
        }
        // A window its host destroyed (or one never made) has nothing to close.
        running_ = false;
        host_.unregisterWindowClass();
    }
    if (logEnabled(settings_)) Log::close();
}

bool ScreenSaver::inputMayInterrupt(uintptr_t window) const {
    return window != 0 && window == window_ && interruptable_ && !preview_;
}

intptr_t ScreenSaver::interrupt(uintptr_t window, const char* why) {
    Log::message("%s", why);
    host_.sendMessage(window, kWmClose, 0, 0);
    return 0;
}

intptr_t ScreenSaver::onMouseMove(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Log::message("ScreenSaver::windowHandler(WM_MOUSEMOVE)");
    if (!inputMayInterrupt(window)) return host_.defaultHandling(window, message, wParam, lParam);
    const int32_t x = int32_t(lowWord(lParam));
    const int32_t y = int32_t(highWord(lParam));
    if (x == lastMouseX_ && y == lastMouseY_) return 0;
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (++mouseMoves_ <= kIgnoredMouseMoves) {
        Log::message("Mouse movement ignored");
        return 0;
    }
    return interrupt(window, "Screensaver interrupted");
}

void ScreenSaver::onCreate(uintptr_t window) {
    // Known from here on: input before this point is never ours to act on.
    window_ = window;
    OpenGL::Initialise(window);
    loadingScreen_.create();
    startPacing(window);
    host_.startTimer(window, kTimerId, kTimerPeriod);
}

void ScreenSaver::startPacing(uintptr_t window) {
    const int32_t maxFps = defaultMaxFps(settings_);
    if (maxFps > 0) {
        pacer_.start(maxFps);
        return;
    }
    const uint32_t refreshRate = display_.currentMode().refreshRate;
    if (host_.paceSwapsByDisplay(window))
        pacer_.startAtDisplayPace(refreshRate);
    else
        pacer_.startAtRefreshRate(refreshRate);
}

void ScreenSaver::onClose(uintptr_t window) {
    Log::message("Setting inactive and un-interruptable state");
    running_ = false;
    interruptable_ = false;
    Log::message("Destroying window");
    host_.destroyWindow(window);
}

void ScreenSaver::onDestroy(uintptr_t window) {
    host_.stopTimer(window, kTimerId);
    SceneTables& s = scene();
    Log::message("Uncaching %u scene textures", uint32_t(s.textures.size()));
    for (auto& texture : s.textures) texture->uncache();
    Log::message("Uncaching %u scene geometry", uint32_t(s.geometries.size()));
    for (auto& geometry : s.geometries) geometry->uncache();
    if (themeInitialised_ && currentTheme()) currentTheme()->finalise();
    loadingScreen_.destroy();
    OpenGL::Finalise();
    if (!preview_) {
        Log::message("Resetting display");
        restoreDisplayMode(display_);
        Log::message("Showing mouse cursor");
        host_.showCursor(true);
    }
    setViews({}, 0, 0);
    // The window is gone before the parent hears of it: the parent may start
    // a new window from this very call (the dialog's small preview does), and
    // that window must not be forgotten once we return.
    window_ = 0;
    host_.sendMessage(parentWindow_, kWmParentNotify, kWmDestroy, 0);
}

intptr_t ScreenSaver::windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Before WM_CREATE the window is not ours yet; after WM_DESTROY no longer.
    if (message != kWmCreate && (window_ == 0 || window != window_))
        return host_.defaultHandling(window, message, wParam, lParam);

    // The display-state notice arrives on its own whenever a window registers
    // for it: a log line only when it changes what can be seen.
    if (message == kWmPowerBroadcast && wParam == kPbtPowerSettingChange)
        return onPowerSettingChange(reinterpret_cast<const PowerBroadcastSetting*>(lParam));

    if (const char* name = scopedName(message)) {
        LogScope scope("ScreenSaver::windowHandler(%s)", name);
        switch (message) {
        case kWmCreate:
            onCreate(window);
            return 0;
        case kWmSize:
            setVisibility(shown_, wParam == kSizeMinimized, displayOff_);
            onSize(lowWord(lParam), highWord(lParam));
            return 0;
        case kWmUser:
            interruptable_ = true;
            Log::message("ScreenSaver now interruptable");
            return 0;
        case kWmActivateApp:
            if (wParam == 0 && inputMayInterrupt(window)) return interrupt(window, "Screensaver interrupted");
            return host_.defaultHandling(window, message, wParam, lParam);
        case kWmPowerBroadcast:
            if (wParam == kPbtApmSuspend && inputMayInterrupt(window))
                return interrupt(window, "Computer entering hibernation mode");
            return host_.defaultHandling(window, message, wParam, lParam);
        case kWmClose:
            onClose(window);
            return 0;
        case kWmDestroy:
            onDestroy(window);
            return 0;
        }
    }

    switch (message) {
    case kWmTimer:
        if (canBeSeen() && pacer_.frameDue()) host_.invalidate(window);
        return 0;
    case kWmPaint:
        host_.beginPaint(window);
        if (canBeSeen()) {
            drawFrame();
            host_.swapBuffers(window);
        }
        host_.endPaint(window);
        return 0;
    case kWmShowWindow:
        // Not scoped: every window gets one as it appears.
        setVisibility(wParam != 0, minimised_, displayOff_);
        return host_.defaultHandling(window, message, wParam, lParam);
    case kWmEraseBkgnd:
        return 1;
    case kWmDisplayChange:
        // Not scoped, so a run whose monitors stay as they were logs nothing.
        // A closing window hears the mode being restored: nothing to follow.
        if (preview_ || !running_) return host_.defaultHandling(window, message, wParam, lParam);
        followMonitors(window);
        // The display's pace follows a new refresh rate.
        if (defaultMaxFps(settings_) <= 0) startPacing(window);
        return 0;
    case kWmKeyDown:
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
        if (inputMayInterrupt(window)) return interrupt(window, "Screensaver interrupted");
        return host_.defaultHandling(window, message, wParam, lParam);
    case kWmMouseMove:
        return onMouseMove(window, message, wParam, lParam);
    default:
        return host_.defaultHandling(window, message, wParam, lParam);
    }
}

void ScreenSaver::setVisibility(bool shown, bool minimised, bool displayOff) {
    const bool before = canBeSeen();
    shown_ = shown;
    minimised_ = minimised;
    displayOff_ = displayOff;
    if (before == canBeSeen()) return;
    Log::message(canBeSeen() ? "The window can be seen again: drawing resumes"
                             : "Nothing of the window can be seen: drawing pauses");
}

intptr_t ScreenSaver::onPowerSettingChange(const PowerBroadcastSetting* setting) {
    // Only the display's state matters here; its data is one DWORD.
    if (setting && std::equal(std::begin(kConsoleDisplayState), std::end(kConsoleDisplayState), setting->setting) &&
        setting->dataLength >= sizeof(uint32_t)) {
        uint32_t state = 0;
        std::memcpy(&state, setting->data, sizeof state);
        setVisibility(shown_, minimised_, state == kDisplayStateOff);
    }
    return 1;
}

uint32_t ScreenSaver::idleMilliseconds() const {
    if (window_ == 0) return kIdleWait;
    if (!canBeSeen()) return kHiddenIdleWait;
    // Until the frame's time on the cap's beat: every host ticks the loop on
    // its own (a timer, a frame beat), and a tick early by up to a quarter
    // period takes the frame. Waking at the start of that quarter instead
    // would only find no tick yet and wait again, twice a frame.
    const uint32_t wait = pacer_.millisecondsToBeat();
    return wait == 0 ? kIdleWait : std::min(wait, kHiddenIdleWait);
}

void ScreenSaver::onSize(uint32_t width, uint32_t height) {
    OpenGL::Resize(width, height);
    clientSize_ = {width, height};
    applyViews();
}

void ScreenSaver::applyViews() {
    monitorViews(monitors_, clientSize_, readSetting(settings_, kMonitorsSetting) != 0, views_);
    setViews(views_, clientSize_.width, clientSize_.height);
}

void ScreenSaver::followMonitors(uintptr_t window) {
    std::vector<MonitorRect> monitors = display_.monitors();
    const ClientSize size = virtualScreenSize(monitors, clientSize_);
    const bool changed = monitors != monitors_;
    monitors_ = std::move(monitors);
    if (changed) Log::message("Monitors: %u, %ux%u", uint32_t(monitors_.size()), size.width, size.height);
    // Placed again even at the same size: the virtual screen's corner may
    // have moved. A window that grows gets its WM_SIZE from the host; until
    // then the views keep to the window as it is.
    host_.resizeFullScreenWindow(window, size.width, size.height);
    applyViews();
}

void ScreenSaver::cacheNextItem() {
    SceneTables& s = scene();
    const size_t geometries = s.geometries.size();
    if (cacheDone_ < geometries)
        s.geometries[cacheDone_]->cache();
    else if (cacheDone_ - geometries < s.textures.size())
        s.textures[cacheDone_ - geometries]->bind();
    ++cacheDone_;
}

void ScreenSaver::drawFrame() {
    blankOutsideViews();
    if (cacheDone_ != cacheTotal_) {
        if (!cachingStarted_)
            cachingStarted_ = true;
        else
            cacheNextItem();
        const uint32_t percentage = cacheDone_ * 100 / cacheTotal_;
        forEachView([&](bool) { loadingScreen_.draw(percentage); });
        return;
    }
    Theme* theme = currentTheme();
    if (!theme) return;
    if (!themeInitialised_) {
        theme->initialise();
        themeInitialised_ = true;
    }
    theme->frame();
}

} // namespace vantolux
