#pragma once
#include <optional>

#include "view/ViewOptions.h"

namespace vantolux::view {

// Runs the view in a window of a Wayland compositor when one is there
// (WAYLAND_DISPLAY, with xdg_wm_base) and returns its exit status; nothing
// when there is none, for the X display to take the view.
std::optional<int> runViewOnWayland(const ViewOptions& options);

} // namespace vantolux::view
