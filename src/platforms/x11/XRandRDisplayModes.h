#pragma once
#include <X11/Xlib.h>

#include <vector>

#include "platforms/x11/ModeGuardian.h"
#include "platforms/x11/MonitorChoice.h"
#include "platforms/x11/PrimaryModeChange.h"
#include "platforms/x11/XRandROutputControl.h"
#include "seams/DisplayModes.h"

namespace vantolux {

// The screen's modes through XRandR's size-and-rate configurations. Without
// the extension the display offers its current mode only and changes nothing.
// The monitors come from XRandR or Xinerama (X11Monitors). A whole-screen
// configuration would switch every other monitor off, so with more than one
// the primary's mode changes alone through the per-output calls
// (PrimaryModeChange); where they fail, every mode is refused
// (WholeScreenModeRule).
class XRandRDisplayModes : public DisplayModes {
public:
    explicit XRandRDisplayModes(Display* display);
    ~XRandRDisplayModes() override;

    bool modeAt(uint32_t index, DisplayModeSettings& mode) override;
    DisplayModeSettings currentMode() override;
    bool testMode(const DisplayModeSettings& mode) override;
    bool applyMode(const DisplayModeSettings& mode) override;
    void restoreMode() override;
    std::vector<MonitorRect> monitors() override;

    bool hasRandR() const { return config_ != nullptr; }

private:
    struct Offered {
        DisplayModeSettings mode;
        int sizeIndex;
        short rate;
    };

    const Offered* find(const DisplayModeSettings& mode) const;

    Display* display_;
    void* config_ = nullptr;  // XRRScreenConfiguration
    std::vector<Offered> offered_;
    int originalSize_ = 0;
    short originalRate_ = 0;
    unsigned short originalRotation_ = 0;
    bool changed_ = false;
    bool resourcesCurrent_ = false;  // RandR 1.3: the current state without a probe
    WholeScreenModeRule wholeScreen_;
    XRandROutputControl outputs_;
    PrimaryModeChange primaryChange_;
    ModeGuardian guardian_;  // started before the first change
};

} // namespace vantolux
