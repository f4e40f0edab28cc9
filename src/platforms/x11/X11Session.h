#pragma once
#include <string>

namespace vantolux {

class SettingsFolderStore;
struct SaverInvocation;

// Runs the saver on the X display DISPLAY names: the full-screen window, a
// preview inside a window, or drawing into a window of XScreenSaver's. GLX
// draws, XRandR changes the mode when one is configured. Returns the exit code.
int runOnX11(const SaverInvocation& invocation, const std::string& programPath, SettingsFolderStore& store);

} // namespace vantolux
