#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

// The screen as RandR 1.2 describes it: CRTCs that light outputs, each
// showing one mode at a place of the screen.
struct CrtcLayout {
    uint64_t crtc = 0;
    uint64_t mode = 0;  // 0: off
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;  // the mode's size as placed on the screen
    uint32_t height = 0;
    uint16_t rotation = 1;
    std::vector<uint64_t> outputs;

    bool sameShowing(const CrtcLayout& other) const {
        return mode == other.mode && x == other.x && y == other.y && rotation == other.rotation &&
               outputs == other.outputs;
    }
};

struct OutputMode {
    uint64_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;  // rounded to whole hertz; 0 when unknown
};

struct ScreenLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t widthMm = 0;
    uint32_t heightMm = 0;
    std::vector<CrtcLayout> crtcs;  // every CRTC, lit or not
    size_t primary = 0;             // the primary output's CRTC in `crtcs`
    std::vector<OutputMode> primaryModes;
};

// The per-output RandR calls: XRRGetScreenResourcesCurrent and friends,
// XRRSetScreenSize, XRRSetCrtcConfig; a scripted screen in tests.
class RandROutputControl {
public:
    virtual ~RandROutputControl() = default;
    // False when the server has no RandR 1.2 or no lit primary output.
    virtual bool readLayout(ScreenLayout& layout) = 0;
    virtual bool setScreenSize(uint32_t width, uint32_t height, uint32_t widthMm, uint32_t heightMm) = 0;
    virtual bool setCrtc(const CrtcLayout& crtc) = 0;
};

// Changes the primary monitor's mode alone, leaving every other monitor
// lit where it is, and puts every CRTC and the screen size back as they were.
// The screen grows first where the new mode reaches past it, and shrinks
// back only after the CRTCs are restored.
// Puts every CRTC and the screen size back as `original` has them, leaving
// alone what already is.
void putBack(RandROutputControl& control, const ScreenLayout& original);

class PrimaryModeChange {
public:
    explicit PrimaryModeChange(RandROutputControl& control) : control_(control) {}

    // The primary's modes as display modes of `bitDepth` bits; empty without
    // per-output control.
    std::vector<DisplayModeSettings> modes(uint32_t bitDepth);
    // True when the primary offers `mode` (a refresh rate of 0 takes any).
    bool offers(const DisplayModeSettings& mode);
    bool apply(const DisplayModeSettings& mode);
    // Back to the layout before the first apply; nothing when none applied.
    void restore();
    // Takes the layout now as the one to go back to, as the first apply
    // would (for a process that only restores); false without RandR 1.2.
    bool remember();
    bool changed() const { return changed_; }

private:
    const OutputMode* find(const ScreenLayout& layout, const DisplayModeSettings& mode) const;

    RandROutputControl& control_;
    ScreenLayout original_;
    bool changed_ = false;
};

} // namespace vantolux
