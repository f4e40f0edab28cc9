#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platforms/x11/PrimaryModeChange.h"

namespace vantolux {

// A mode's refresh rate in whole hertz; 0 when its timings give none.
uint32_t modeRefreshRate(const XRRModeInfo& mode);

// RandR 1.2's per-output calls on the default screen. The layout is read
// with XRRGetScreenResourcesCurrent, which never makes the server probe the
// outputs again.
class XRandROutputControl final : public RandROutputControl {
public:
    explicit XRandROutputControl(Display* display) : display_(display) {}

    bool readLayout(ScreenLayout& layout) override;
    bool setScreenSize(uint32_t width, uint32_t height, uint32_t widthMm, uint32_t heightMm) override;
    bool setCrtc(const CrtcLayout& crtc) override;

private:
    Display* display_;
};

} // namespace vantolux
