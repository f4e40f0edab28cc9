/*
 * Answers mode and monitor questions from the window host, offering a single mode at index 0, and
 * none while its width is zero.
 */
#include "platforms/wayland/WaylandDisplayModes.h"

#include "platforms/wayland/WaylandWindowHost.h"

namespace vantolux {

bool WaylandDisplayModes::modeAt(uint32_t index, DisplayModeSettings& mode) {
    if (index != 0) return false;
    mode = currentMode();
    return mode.width != 0;
}

DisplayModeSettings WaylandDisplayModes::currentMode() { return windows_.primaryMode(); }

std::vector<MonitorRect> WaylandDisplayModes::monitors() { return windows_.monitors(); }

} // namespace vantolux
