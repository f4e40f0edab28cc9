/*
 * Reads the layout of the screen and its CRTCs, and sets the screen size or one CRTC, through
 * XRandR's per-output calls. readLayout fills CrtcLayout records that setCrtc can take back, so a
 * layout read earlier can serve to put a CRTC back as it was. Both setters make their request
 * inside an XErrorTrap, which turns an X error into a false result.
 */
#include "platforms/x11/XRandROutputControl.h"

#include <vector>

#include "platforms/x11/XErrorTrap.h"

namespace vantolux {

// Pixel clock over the pixels of a whole frame, blanking included, rounded to the nearest whole
// number. A clock of 148500000 with totals of 2200 by 1125 gives 60; a result of 59.94 also
// becomes 60. Zero totals give 0 instead of a division by zero.
uint32_t modeRefreshRate(const XRRModeInfo& mode) {
    if (mode.hTotal == 0 || mode.vTotal == 0) return 0;
    return uint32_t(double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal)) + 0.5);
}

bool XRandROutputControl::readLayout(ScreenLayout& layout) {
    layout = {};
    int major = 0, minor = 0;
    if (!XRRQueryVersion(display_, &major, &minor) || (major == 1 && minor < 2)) return false;
    const Window root = DefaultRootWindow(display_);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
    if (!resources) return false;
    const int screen = DefaultScreen(display_);
    layout.width = uint32_t(DisplayWidth(display_, screen));
    layout.height = uint32_t(DisplayHeight(display_, screen));
    layout.widthMm = uint32_t(DisplayWidthMM(display_, screen));
    layout.heightMm = uint32_t(DisplayHeightMM(display_, screen));
    Window unused = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // Xlib's screen size lags behind a change until its event is read.
    if (XGetGeometry(display_, root, &unused, &x, &y, &width, &height, &border, &depth)) {
        layout.width = width;
        layout.height = height;
    }
    const RROutput primary = XRRGetOutputPrimary(display_, root);
    RRCrtc primaryCrtc = 0;
    // The primary output, else the first lit one, as the monitor list has it.
    for (int pass = 0; pass < 2 && !primaryCrtc; ++pass) {
        for (int i = 0; i < resources->noutput && !primaryCrtc; ++i) {
            if (pass == 0 && resources->outputs[i] != primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(display_, resources, resources->outputs[i]);
            if (!output) continue;
            if (output->crtc) {
                primaryCrtc = output->crtc;
                // The output lists its modes by id only, so each id is looked up in the screen's
                // resources for its size and timing.
                for (int m = 0; m < output->nmode; ++m)
                    for (int k = 0; k < resources->nmode; ++k)
                        if (resources->modes[k].id == output->modes[m])
                            layout.primaryModes.push_back({resources->modes[k].id, resources->modes[k].width,
                                                           resources->modes[k].height,
                                                           modeRefreshRate(resources->modes[k])});
            }
            XRRFreeOutputInfo(output);
        }
    }
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display_, resources, resources->crtcs[i]);
        if (!info) continue;
        CrtcLayout crtc;
        crtc.crtc = resources->crtcs[i];
        crtc.mode = info->mode;
        crtc.x = info->x;
        crtc.y = info->y;
        crtc.width = info->width;
        crtc.height = info->height;
        crtc.rotation = info->rotation;
        crtc.outputs.assign(info->outputs, info->outputs + info->noutput);
        // Taken before the push, so the size is the index this CRTC is about to get. Skipped CRTCs
        // leave no gap, which is why i would not do.
        if (crtc.crtc == primaryCrtc) layout.primary = layout.crtcs.size();
        layout.crtcs.push_back(std::move(crtc));
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(resources);
    return primaryCrtc != 0 && !layout.primaryModes.empty();
}

bool XRandROutputControl::setScreenSize(uint32_t width, uint32_t height, uint32_t widthMm, uint32_t heightMm) {
    // XRRSetScreenSize returns nothing, so the trap is the only way to learn that the server
    // refused.
    XErrorTrap trap(display_);
    XRRSetScreenSize(display_, DefaultRootWindow(display_), int(width), int(height), int(widthMm), int(heightMm));
    return trap.failure().empty();
}

bool XRandROutputControl::setCrtc(const CrtcLayout& crtc) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
    if (!resources) return false;
    std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
    XErrorTrap trap(display_);
    const Status status = XRRSetCrtcConfig(display_, resources, RRCrtc(crtc.crtc), CurrentTime, crtc.x, crtc.y,
                                           RRMode(crtc.mode), Rotation(crtc.rotation),
                                           outputs.empty() ? nullptr : outputs.data(), int(outputs.size()));
    XRRFreeScreenResources(resources);
    // The request can fail in two ways: with an X error, which the trap catches, or with a status
    // in an ordinary reply. Success needs both to be clear.
    return trap.failure().empty() && status == RRSetConfigSuccess;
}

} // namespace vantolux
