#pragma once
#include <cstdint>
#include <vector>

namespace vantolux {

// A display mode as the system describes it.
struct DisplayModeSettings {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
    uint32_t refreshRate = 0;  // 0 when the system reports none

    bool operator==(const DisplayModeSettings&) const = default;
};

// Where a monitor shows part of the desktop, in pixels with y down, measured
// from the top-left corner of the virtual screen (the rectangle around every
// monitor), which is where the full-screen window starts.
struct MonitorRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const MonitorRect&) const = default;
};

// What the display-mode logic asks of the primary display, and where the
// monitors are: EnumDisplaySettingsA / ChangeDisplaySettingsA and
// EnumDisplayMonitors on Windows, XRandR and Xinerama on X11, a fixed list in
// tests.
class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    // The mode with this number; false past the last one.
    virtual bool modeAt(uint32_t index, DisplayModeSettings& mode) = 0;
    virtual DisplayModeSettings currentMode() = 0;
    // Whether the mode could be set (CDS_TEST), without setting it.
    virtual bool testMode(const DisplayModeSettings& mode) = 0;
    // A temporary change that ends with the process (CDS_FULLSCREEN).
    virtual bool applyMode(const DisplayModeSettings& mode) = 0;
    // Back to the mode the system keeps for the desktop.
    virtual void restoreMode() = 0;
    // Every monitor, the primary first. A single monitor is the whole screen
    // in its current mode.
    virtual std::vector<MonitorRect> monitors() = 0;
};

} // namespace vantolux
