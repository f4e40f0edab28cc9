#pragma once
#include "seams/DisplayModes.h"

namespace vantolux {

class WaylandWindowHost;

// Display modes on Wayland: a client cannot change an output's mode, so the
// one mode is the first output's as it is; the monitors are the parts of the
// frame the outputs show.
class WaylandDisplayModes : public DisplayModes {
public:
    explicit WaylandDisplayModes(WaylandWindowHost& windows) : windows_(windows) {}

    bool modeAt(uint32_t index, DisplayModeSettings& mode) override;
    DisplayModeSettings currentMode() override;
    bool testMode(const DisplayModeSettings& mode) override { return mode == currentMode(); }
    bool applyMode(const DisplayModeSettings& mode) override { return mode == currentMode(); }
    void restoreMode() override {}
    std::vector<MonitorRect> monitors() override;

private:
    WaylandWindowHost& windows_;
};

} // namespace vantolux
