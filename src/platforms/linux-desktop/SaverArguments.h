#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/CommandLine.h"

namespace vantolux {

// What one start of the Linux screen saver is asked to do.
struct SaverInvocation {
    CommandLine commandLine;
    // Draw over the whole of `commandLine.window` (XScreenSaver's -root and
    // -window-id), following its size, as XScreenSaver's own hacks do.
    bool drawIntoWindow = false;
    // -window: a window of its own on the desktop, closed by its window
    // manager's close button or Ctrl-C (a preview whose parent is the root).
    bool ownWindow = false;
    // --set PATH=VALUE pairs, stored before anything runs.
    std::vector<std::pair<std::string, int32_t>> settings;
    // --wayland: run on the Wayland compositor even where an X display is set.
    bool wayland = false;
    // --wallpaper: full screen on Wayland's background layer, ignoring input.
    bool wallpaper = false;
    // --end: end the saver (or with --wallpaper, the wallpaper) running on this display.
    bool end = false;
    // Only --set was given: store and stop.
    bool onlySet = false;
    std::string error;  // a usage error, when not empty
};

// Reads the arguments after the program name. The Windows switches (/s, /t,
// /p ID, /c, /a) work as on Windows, with X window identifiers as handles;
// -root draws on the root window, or on the window XSCREENSAVER_WINDOW names
// when that is set; -window-id ID (decimal or 0x-hex) draws into ID, as does
// XSCREENSAVER_WINDOW alone; -window plays in a window of its own; --wayland picks the
// Wayland compositor, --wallpaper runs full screen under every window there. `xscreensaverWindow` is that variable (or null).
SaverInvocation parseSaverArguments(const std::vector<std::string>& arguments, const char* xscreensaverWindow,
                                    uintptr_t rootWindow);

// Whether this start belongs on Wayland: --wallpaper, or --wayland, or a
// Wayland session (WAYLAND_DISPLAY) without an X display (DISPLAY), unless
// an X window is named (-root, -window-id, XSCREENSAVER_WINDOW) or a window
// of its own is asked for: those keep meaning X11.
bool wantsWayland(const SaverInvocation& invocation, const char* waylandDisplay, const char* xDisplay);

// A window identifier in decimal or 0x-hex; false unless the whole text is one.
bool parseWindowId(const std::string& text, uintptr_t& window);

extern const char* const kSaverUsage;

} // namespace vantolux
