#pragma once
// The file vantolux-view plays when it is started with none (from the Start
// menu): asked for with the system's standard Open dialog.
#include <optional>
#include <string>

namespace vantolux::view {

// The chosen file as UTF-8, or nothing when the user cancelled.
std::optional<std::string> askForFileToView();

} // namespace vantolux::view
