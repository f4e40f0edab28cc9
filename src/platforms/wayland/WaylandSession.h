#pragma once
#include <string>

namespace vantolux {

class SettingsFolderStore;
struct SaverInvocation;

// Runs the saver full screen on the compositor WAYLAND_DISPLAY names: a
// layer-shell surface on every output (the overlay layer, taking the keyboard;
// the background layer without input for --wallpaper), or a full-screen
// window on every output where there is no layer shell; EGL draws. Returns the
// exit code.
int runOnWayland(const SaverInvocation& invocation, const std::string& programPath, SettingsFolderStore& store);

} // namespace vantolux
