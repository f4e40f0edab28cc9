#pragma once
// The full-screen window covers every monitor; these rules say how big it is
// and where in it each monitor's view of the scene goes.
#include <cstdint>
#include <vector>

#include "render/Views.h"
#include "seams/DisplayModes.h"
#include "seams/WindowHost.h"

namespace vantolux {

// 1 (the default): the scene on every monitor; 0: on the primary monitor
// only, the others black.
constexpr const char* kMonitorsSetting = "Display/Monitors";

// What the window must cover: from the virtual screen's corner to the
// farthest right and bottom monitor edge; `fallback` without monitors.
ClientSize virtualScreenSize(const std::vector<MonitorRect>& monitors, ClientSize fallback);

// The views of a full-screen window of size `window` over `monitors`, into
// `views` (its storage is reused): none when one monitor fills the window
// exactly, so the frame fills the window as it always has; otherwise every
// monitor's rectangle (the primary's alone without `allMonitors`), clipped to
// the window, in OpenGL's window coordinates, the primary first. A monitor
// wholly outside the window has no view.
void monitorViews(const std::vector<MonitorRect>& monitors, ClientSize window, bool allMonitors,
                  std::vector<ViewRect>& views);

} // namespace vantolux
