/*
 * Lists the sizes and rates the X server offers, switches among them and puts the desktop's own
 * mode back. The constructor reads the list and the starting configuration once, and lookups go
 * through that list, while the current mode is asked of the server on each call. A change goes one
 * of two ways: a single monitor takes a whole-screen configuration, noted in changed_, and several
 * go through primaryChange_, which keeps its own mark. restoreMode looks at both marks before it
 * tells the guardian.
 */
#include "platforms/x11/XRandRDisplayModes.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>

#include "platforms/x11/X11Monitors.h"

namespace vantolux {

namespace {

XRRScreenConfiguration* configOf(void* config) { return static_cast<XRRScreenConfiguration*>(config); }

} // namespace

XRandRDisplayModes::XRandRDisplayModes(Display* display)
    : display_(display), outputs_(display), primaryChange_(outputs_) {
    int event = 0, error = 0;
    // Returning here or just below leaves config_ null, and the other methods test for that:
    // modeAt then offers the current mode alone, and testMode and applyMode refuse.
    if (!XRRQueryExtension(display_, &event, &error)) return;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!config) return;
    config_ = config;
    int major = 0, minor = 0;
    // True from version 1.3 on: 1.2 fails, 1.3 and 2.0 pass. currentMode picks its way of asking
    // for the refresh rate by this.
    resourcesCurrent_ = XRRQueryVersion(display_, &major, &minor) && (major > 1 || (major == 1 && minor >= 3));
    const uint32_t depth = uint32_t(DefaultDepth(display_, DefaultScreen(display_)));
    int sizes = 0;
    XRRScreenSize* size = XRRConfigSizes(config, &sizes);
    for (int i = 0; i < sizes; ++i) {
        int rates = 0;
        short* rate = XRRConfigRates(config, i, &rates);
        // A size without rates is still offered once, with rate 0. A size with rates gives one
        // entry for each: rates 60 and 50 at size index 1 become two entries, both with sizeIndex
        // 1. The index modeAt takes counts these entries, not the sizes.
        if (rates == 0) offered_.push_back({{uint32_t(size[i].width), uint32_t(size[i].height), depth, 0}, i, 0});
        for (int r = 0; r < rates; ++r)
            offered_.push_back(
                {{uint32_t(size[i].width), uint32_t(size[i].height), depth, uint32_t(rate[r])}, i, rate[r]});
    }
    // Taken before any change, as restoreMode needs the starting size, rate and rotation.
    // applyMode passes the same rotation, so a turned screen stays turned in the new mode.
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

namespace {

// The refresh rate of the primary output (else the first lit one), from the
// server's current state: XRRGetScreenResourcesCurrent, unlike
// XRRGetScreenInfo, never makes the server probe the outputs again.
uint32_t currentRefreshRate(Display* display) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return 0;
    RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    uint32_t rate = 0;
    // The first pass looks at the primary output only, the second at every output. Both stop at
    // the first rate that isn't 0, so a primary that is dark or has no usable timing falls through
    // to the second pass, and 0 comes back when no output gives a rate.
    for (int pass = 0; pass < 2 && rate == 0; ++pass) {
        for (int i = 0; i < resources->noutput && rate == 0; ++i) {
            if (pass == 0 && resources->outputs[i] != primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (!output) continue;
            // An output without a CRTC is dark and has no mode to read.
            if (output->crtc) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
                if (crtc) {
                    for (int m = 0; m < resources->nmode; ++m)
                        if (resources->modes[m].id == crtc->mode) rate = modeRefreshRate(resources->modes[m]);
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return rate;
}

} // namespace

DisplayModeSettings XRandRDisplayModes::currentMode() {
    const int screen = DefaultScreen(display_);
    // The rate starts at 0 and stays so without XRandR, or when the server gives none.
    DisplayModeSettings mode{uint32_t(DisplayWidth(display_, screen)), uint32_t(DisplayHeight(display_, screen)),
                             uint32_t(DefaultDepth(display_, screen)), 0};
    if (config_) {
        // The root window's size now, not Xlib's screen size: that one keeps
        // the old mode's size after a change until the change's event is read.
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border, &depth)) {
            mode.width = width;
            mode.height = height;
        }
        if (resourcesCurrent_) {
            mode.refreshRate = currentRefreshRate(display_);
        } else if (XRRScreenConfiguration* config = XRRGetScreenInfo(display_, DefaultRootWindow(display_))) {
            // A server older than RandR 1.3 answers only this way.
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
    // A mode has to equal a listed entry, rate included. The monitors are counted only after that,
    // since counting asks the server.
    if (!config_ || !find(mode)) return false;
    const size_t count = monitors().size();
    if (count > 1 && primaryChange_.offers(mode)) return true;
    return wholeScreen_.allows(count);
}

bool XRandRDisplayModes::applyMode(const DisplayModeSettings& mode) {
    const Offered* offered = find(mode);
    if (!config_ || !offered) return false;
    // Before the first change: whatever ends this process, the layout comes back.
    if (!guardian_.running() && !guardian_.start(DisplayString(display_)))
        std::fprintf(stderr, "vantolux: no guardian for the display mode: a crash would leave it set\n");
    const size_t count = monitors().size();
    if (count > 1) {
        if (primaryChange_.apply(mode)) {
            // Waits until the server has worked through the change, so whatever is asked next sees
            // the new mode.
            XSync(display_, False);
            return true;
        }
        return wholeScreen_.allows(count);
    }
    // A configuration read now: the server refuses one older than its last change.
    XRRScreenConfiguration* fresh = XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!fresh) return false;
    const Status status = XRRSetScreenConfigAndRate(display_, fresh, DefaultRootWindow(display_), offered->sizeIndex,
                                                    Rotation(originalRotation_), offered->rate, CurrentTime);
    XRRFreeScreenConfigInfo(fresh);
    // Once set, the mark outlives a later refusal: if one mode was applied and the next fails, the
    // first still has to be undone.
    changed_ = changed_ || status == RRSetConfigSuccess;
    return status == RRSetConfigSuccess;
}

void XRandRDisplayModes::restoreMode() {
    if (primaryChange_.changed()) {
        primaryChange_.restore();
        XSync(display_, False);
    }
    // Only a mode this process set is undone; the desktop's own stays alone.
    if (config_ && changed_) {
        // When no configuration can be read, changed_ stays set, so a later call tries again.
        if (XRRScreenConfiguration* fresh = XRRGetScreenInfo(display_, DefaultRootWindow(display_))) {
            XRRSetScreenConfigAndRate(display_, fresh, DefaultRootWindow(display_), originalSize_,
                                      Rotation(originalRotation_), originalRate_, CurrentTime);
            XRRFreeScreenConfigInfo(fresh);
            changed_ = false;
            XSync(display_, False);
        }
    }
    // The guardian is told only when neither way has a change left to undo. Telling it earlier
    // would report a restored layout while a mode is still set.
    if (!changed_ && !primaryChange_.changed()) guardian_.restored();
}

// Nothing is kept between calls, so testMode and applyMode each count the monitors as they are at
// that moment.
std::vector<MonitorRect> XRandRDisplayModes::monitors() { return x11Monitors(display_, currentMode()); }

} // namespace vantolux
