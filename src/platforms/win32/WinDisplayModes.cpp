#include "platforms/win32/WinDisplayModes.h"

#include <windows.h>

namespace vantolux {

namespace {

DisplayModeSettings fromDevMode(const DEVMODEA& mode) {
    return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency};
}

// Exactly the four fields the settings name are marked present.
DEVMODEA toDevMode(const DisplayModeSettings& mode) {
    DEVMODEA devMode{};
    devMode.dmSize = sizeof(devMode);
    devMode.dmPelsWidth = mode.width;
    devMode.dmPelsHeight = mode.height;
    devMode.dmBitsPerPel = mode.bitDepth;
    devMode.dmDisplayFrequency = mode.refreshRate;
    devMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    return devMode;
}

struct FoundMonitors {
    std::vector<MonitorRect> monitors;
    LONG left;  // of the virtual screen
    LONG top;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& found = *reinterpret_cast<FoundMonitors*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    const MonitorRect rect{int32_t(r.left - found.left), int32_t(r.top - found.top), uint32_t(r.right - r.left),
                           uint32_t(r.bottom - r.top)};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        found.monitors.insert(found.monitors.begin(), rect);
    else
        found.monitors.push_back(rect);
    return TRUE;
}

} // namespace

bool WinDisplayModes::modeAt(uint32_t index, DisplayModeSettings& mode) {
    DEVMODEA devMode{};
    devMode.dmSize = sizeof(devMode);
    if (!EnumDisplaySettingsA(nullptr, index, &devMode)) return false;
    mode = fromDevMode(devMode);
    return true;
}

DisplayModeSettings WinDisplayModes::currentMode() {
    DEVMODEA devMode{};
    devMode.dmSize = sizeof(devMode);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &devMode)) {
        // Without an answer the screen's size still says how big the window must be.
        return {uint32_t(GetSystemMetrics(SM_CXSCREEN)), uint32_t(GetSystemMetrics(SM_CYSCREEN)), 0, 0};
    }
    return fromDevMode(devMode);
}

bool WinDisplayModes::testMode(const DisplayModeSettings& mode) {
    DEVMODEA devMode = toDevMode(mode);
    return ChangeDisplaySettingsA(&devMode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
}

bool WinDisplayModes::applyMode(const DisplayModeSettings& mode) {
    DEVMODEA devMode = toDevMode(mode);
    return ChangeDisplaySettingsA(&devMode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void WinDisplayModes::restoreMode() { ChangeDisplaySettingsA(nullptr, 0); }

std::vector<MonitorRect> WinDisplayModes::monitors() {
    FoundMonitors found{{}, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)};
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    // The monitor's own rectangle, in the pixels of a program aware of every
    // monitor's scaling, also when it is the only one.
    if (!found.monitors.empty()) return found.monitors;
    // None reported: the whole screen in its current mode.
    const DisplayModeSettings mode = currentMode();
    return {{0, 0, mode.width, mode.height}};
}

} // namespace vantolux
