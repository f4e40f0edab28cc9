#pragma once
#include <X11/Xlib.h>

#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

// The monitors of the default screen in root-window coordinates, the primary
// first: XRandR's monitors, or Xinerama's screens where XRandR has none (an
// older server, or several X screens joined by Xinerama), as
// `chooseMonitors` picks them.
std::vector<MonitorRect> x11Monitors(Display* display, const DisplayModeSettings& screen);

} // namespace vantolux
