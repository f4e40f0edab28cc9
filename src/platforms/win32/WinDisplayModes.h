#pragma once
#include "seams/DisplayModes.h"

namespace vantolux {

// The primary display's modes through EnumDisplaySettingsA and
// ChangeDisplaySettingsA.
class WinDisplayModes final : public DisplayModes {
public:
    bool modeAt(uint32_t index, DisplayModeSettings& mode) override;
    DisplayModeSettings currentMode() override;
    bool testMode(const DisplayModeSettings& mode) override;
    bool applyMode(const DisplayModeSettings& mode) override;
    void restoreMode() override;
    // EnumDisplayMonitors, measured from SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN.
    std::vector<MonitorRect> monitors() override;
};

} // namespace vantolux
