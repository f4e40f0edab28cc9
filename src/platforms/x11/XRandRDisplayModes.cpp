#include "platforms/x11/XRandRDisplayModes.h"

#include <X11/extensions/Xrandr.h>

#include "platforms/x11/X11Monitors.h"

namespace vantolux {

namespace {

XRRScreenConfiguration* configOf(void* config) { return static_cast<XRRScreenConfiguration*>(config); }

} // namespace

XRandRDisplayModes::XRandRDisplayModes(Display* display) : display_(display) {
    int event = 0, error = 0;
    if (!XRRQueryExtension(display_, &event, &error)) return;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!config) return;
    config_ = config;
    const uint32_t depth = uint32_t(DefaultDepth(display_, DefaultScreen(display_)));
    int sizes = 0;
    XRRScreenSize* size = XRRConfigSizes(config, &sizes);
    for (int i = 0; i < sizes; ++i) {
        int rates = 0;
        short* rate = XRRConfigRates(config, i, &rates);
        if (rates == 0) offered_.push_back({{uint32_t(size[i].width), uint32_t(size[i].height), depth, 0}, i, 0});
        for (int r = 0; r < rates; ++r)
            offered_.push_back(
                {{uint32_t(size[i].width), uint32_t(size[i].height), depth, uint32_t(rate[r])}, i, rate[r]});
    }
    Rotation rotation = 0;
    originalSize_ = XRRConfigCurrentConfiguration(config, &rotation);
    originalRotation_ = rotation;
    originalRate_ = XRRConfigCurrentRate(config);
}

XRandRDisplayModes::~XRandRDisplayModes() {
    if (config_) XRRFreeScreenConfigInfo(configOf(config_));
}

bool XRandRDisplayModes::modeAt(uint32_t index, DisplayModeSettings& mode) {
    if (!config_) {
        if (index != 0) return false;
        mode = currentMode();
        return true;
    }
    if (index >= offered_.size()) return false;
    mode = offered_[index].mode;
    return true;
}

DisplayModeSettings XRandRDisplayModes::currentMode() {
    const int screen = DefaultScreen(display_);
    DisplayModeSettings mode{uint32_t(DisplayWidth(display_, screen)), uint32_t(DisplayHeight(display_, screen)),
                             uint32_t(DefaultDepth(display_, screen)), 0};
    if (config_) {
        // The server's configuration, not Xlib's screen size: that one keeps
        // the old mode's size after a change until the change's event is read.
        XRRScreenConfiguration* config = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
        if (config) {
            Rotation rotation = 0;
            const int current = XRRConfigCurrentConfiguration(config, &rotation);
            int count = 0;
            const XRRScreenSize* sizes = XRRConfigSizes(config, &count);
            if (current >= 0 && current < count) {
                const bool turned = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
                mode.width = uint32_t(turned ? sizes[current].height : sizes[current].width);
                mode.height = uint32_t(turned ? sizes[current].width : sizes[current].height);
            }
            mode.refreshRate = uint32_t(XRRConfigCurrentRate(config));
            XRRFreeScreenConfigInfo(config);
        }
    }
    return mode;
}

const XRandRDisplayModes::Offered* XRandRDisplayModes::find(const DisplayModeSettings& mode) const {
    for (const Offered& offered : offered_)
        if (offered.mode == mode) return &offered;
    return nullptr;
}

bool XRandRDisplayModes::testMode(const DisplayModeSettings& mode) {
    return config_ && find(mode) && wholeScreen_.allows(monitors().size());
}

bool XRandRDisplayModes::applyMode(const DisplayModeSettings& mode) {
    const Offered* offered = find(mode);
    if (!config_ || !offered || !wholeScreen_.allows(monitors().size())) return false;
    // A configuration read now: the server refuses one older than its last change.
    XRRScreenConfiguration* fresh = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!fresh) return false;
    const Status status = XRRSetScreenConfigAndRate(display_, fresh, DefaultRootWindow(display_), offered->sizeIndex,
                                                    Rotation(originalRotation_), offered->rate, CurrentTime);
    XRRFreeScreenConfigInfo(fresh);
    changed_ = changed_ || status == RRSetConfigSuccess;
    return status == RRSetConfigSuccess;
}

void XRandRDisplayModes::restoreMode() {
    // Only a mode this process set is undone; the desktop's own stays alone.
    if (!config_ || !changed_) return;
    XRRScreenConfiguration* fresh = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!fresh) return;
    XRRSetScreenConfigAndRate(display_, fresh, DefaultRootWindow(display_), originalSize_,
                              Rotation(originalRotation_), originalRate_, CurrentTime);
    XRRFreeScreenConfigInfo(fresh);
    changed_ = false;
    XSync(display_, False);
}

std::vector<MonitorRect> XRandRDisplayModes::monitors() { return x11Monitors(display_, currentMode()); }

} // namespace vantolux
