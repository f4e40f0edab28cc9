/*
 * Switches the primary CRTC to another mode through a RandROutputControl and can undo it. Each
 * query and each apply reads the layout afresh, while original_ holds the one to go back to.
 * changed_ tells whether original_ counts: apply or remember sets it, and restore clears it and
 * hands original_ to putBack.
 */
#include "platforms/x11/PrimaryModeChange.h"

#include <algorithm>

namespace vantolux {

// The result points into layout, so it must not outlive it. With a refresh rate of 0 the first
// mode of the right size is taken.
const OutputMode* PrimaryModeChange::find(const ScreenLayout& layout, const DisplayModeSettings& mode) const {
    for (const OutputMode& offered : layout.primaryModes)
        if (offered.width == mode.width && offered.height == mode.height &&
            (mode.refreshRate == 0 || offered.refreshRate == mode.refreshRate))
            return &offered;
    return nullptr;
}

std::vector<DisplayModeSettings> PrimaryModeChange::modes(uint32_t bitDepth) {
    std::vector<DisplayModeSettings> modes;
    ScreenLayout layout;
    if (!control_.readLayout(layout)) return modes;
    for (const OutputMode& offered : layout.primaryModes) {
        const DisplayModeSettings mode{offered.width, offered.height, bitDepth, offered.refreshRate};
        // Rates are whole hertz, so modes the server tells apart can become equal here; the first
        // is kept.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
    }
    return modes;
}

bool PrimaryModeChange::offers(const DisplayModeSettings& mode) {
    ScreenLayout layout;
    return control_.readLayout(layout) && find(layout, mode) != nullptr;
}

bool PrimaryModeChange::apply(const DisplayModeSettings& mode) {
    ScreenLayout layout;
    if (!control_.readLayout(layout)) return false;
    const OutputMode* offered = find(layout, mode);
    if (!offered) return false;
    // A second apply keeps the layout from before the first, not the one the first made.
    if (!changed_) original_ = layout;
    CrtcLayout primary = layout.crtcs[layout.primary];
    const bool turned = primary.rotation & (2 | 8);  // RR_Rotate_90 or RR_Rotate_270
    primary.mode = offered->id;
    // On a monitor turned by 90 degrees a 1920x1080 mode covers 1080x1920 of the screen.
    primary.width = turned ? offered->height : offered->width;
    primary.height = turned ? offered->width : offered->height;
    // The screen must hold every lit CRTC.
    uint32_t width = layout.width, height = layout.height;
    for (size_t i = 0; i < layout.crtcs.size(); ++i) {
        const CrtcLayout& crtc = i == layout.primary ? primary : layout.crtcs[i];
        if (crtc.mode == 0) continue;
        // Starting from the present size, the screen can only grow here. A CRTC at x 1920 and 2560
        // wide needs a width of 4480.
        width = std::max(width, uint32_t(std::max(crtc.x, 0)) + crtc.width);
        height = std::max(height, uint32_t(std::max(crtc.y, 0)) + crtc.height);
    }
    const bool grows = width != layout.width || height != layout.height;
    if (grows) {
        // The physical size keeps its pixels per millimetre.
        const uint32_t widthMm = layout.width ? uint32_t(uint64_t(layout.widthMm) * width / layout.width) : 0;
        const uint32_t heightMm = layout.height ? uint32_t(uint64_t(layout.heightMm) * height / layout.height) : 0;
        if (!control_.setScreenSize(width, height, widthMm, heightMm)) return false;
    }
    // Set before the CRTC is tried, so that restore also takes back a screen that has just grown.
    changed_ = true;
    if (control_.setCrtc(primary)) return true;
    restore();
    return false;
}

void PrimaryModeChange::restore() {
    if (!changed_) return;
    changed_ = false;
    putBack(control_, original_);
}

bool PrimaryModeChange::remember() {
    if (!control_.readLayout(original_)) return false;
    // Nothing has changed yet, but without this restore would return at once.
    changed_ = true;
    return true;
}

void putBack(RandROutputControl& control, const ScreenLayout& original) {
    ScreenLayout now;
    // With an empty layout no CRTC is found below, so each one is set again.
    if (!control.readLayout(now)) now = {};
    // A CRTC cannot reach past the screen: while they are put back, the
    // screen holds both the present and the original size (a whole-screen
    // change may have shrunk it).
    const uint32_t width = std::max(now.width, original.width);
    const uint32_t height = std::max(now.height, original.height);
    if (width != now.width || height != now.height)
        control.setScreenSize(width, height, std::max(now.widthMm, original.widthMm),
                              std::max(now.heightMm, original.heightMm));
    for (const CrtcLayout& crtc : original.crtcs) {
        const auto current = std::find_if(now.crtcs.begin(), now.crtcs.end(),
                                          [&](const CrtcLayout& c) { return c.crtc == crtc.crtc; });
        // A CRTC that already shows the right thing is not set again, which spares its monitor a
        // mode switch.
        if (current != now.crtcs.end() && current->sameShowing(crtc)) continue;
        control.setCrtc(crtc);
    }
    // From 2560x1440 back to 1920x1080 the first resize is skipped and this one shrinks the
    // screen.
    if (width != original.width || height != original.height)
        control.setScreenSize(original.width, original.height, original.widthMm, original.heightMm);
}

} // namespace vantolux
