#pragma once
#include <string>

namespace vantolux {

class SettingsFolderStore;
struct SaverInvocation;

// Whether this start belongs on Wayland: --wayland or --wallpaper, or a
// Wayland session without an X display, unless an X window is named
// (-root, -window-id, XSCREENSAVER_WINDOW) or a window of its own is asked for.
bool wantsWayland(const SaverInvocation& invocation, const char* waylandDisplay, const char* xDisplay);

// Runs the saver full screen on the compositor WAYLAND_DISPLAY names: a
// layer-shell surface on every output (the overlay layer, taking the keyboard;
// the background layer without input for --wallpaper), EGL draws. Returns the
// exit code.
int runOnWayland(const SaverInvocation& invocation, const std::string& programPath, SettingsFolderStore& store);

} // namespace vantolux
