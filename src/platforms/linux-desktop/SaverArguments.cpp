/*
 * Turns the words of a start into a SaverInvocation in two stages: a loop sorts them into flags,
 * settings and a rebuilt Windows command line, then a chain of early returns picks one way to run,
 * earlier tests winning over later ones. Words the loop does not know reach parseCommandLine only
 * when no earlier test has claimed the start. An error returns at once, leaving the other fields
 * partly filled, so callers look at the error first. wantsWayland then reads the finished result
 * to choose the display system.
 */
#include "platforms/linux-desktop/SaverArguments.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace vantolux {

const char* const kSaverUsage =
    "usage: vantolux [/s | /t | /p WINDOW | /c | /a]            Windows screen-saver switches\n"
    "       vantolux -root | -window-id WINDOW                  draw into an X window\n"
    "       vantolux -window                                    play in a window of its own\n"
    "       vantolux --wayland /s | --wallpaper                   on a Wayland compositor; the wallpaper\n"
    "                                                          stays under every window until ended\n"
    "       vantolux --set PATH=VALUE [PATH=VALUE ...] [switch]  store integer settings\n"
    "       vantolux --end [--wayland | --wallpaper]             end the saver (or the wallpaper) that\n"
    "                                                          runs on this display\n"
    "WINDOW is decimal or 0x-hex. XSCREENSAVER_WINDOW names the window to draw into.\n";

namespace {

// Splits at the first equals sign, so A=1=2 fails because 1=2 is not a whole number. `setting` is
// untouched on failure.
bool parseSetting(const std::string& text, std::pair<std::string, int32_t>& setting) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
    const std::string value = text.substr(equals + 1);
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so an old error would reject a
    // good number.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // The range test comes before the cast: 2147483648 fits a long long but not an int32_t.
    if (errno != 0 || end != value.c_str() + value.size() || number < INT32_MIN || number > INT32_MAX) return false;
    setting = {text.substr(0, equals), int32_t(number)};
    return true;
}

} // namespace

bool parseWindowId(const std::string& text, uintptr_t& window) {
    // strtoull accepts a minus sign and negates the result in unsigned arithmetic, so signs are
    // refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // Decimal or 0x-hex only: a leading zero is not octal (010 is ten).
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    // strtoull would skip blanks and take a sign here, as in 0x-5. A decimal text like a1 passes
    // this test but fails the end test below.
    if (!std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end != text.c_str() + text.size() || value == 0 || value > UINT32_MAX) return false;
    window = uintptr_t(value);
    return true;
}

SaverInvocation parseSaverArguments(const std::vector<std::string>& arguments, const char* xscreensaverWindow,
                                    uintptr_t rootWindow) {
    SaverInvocation invocation;
    std::string windowsLine = "vantolux";
    bool root = false;
    bool windowId = false;
    bool windowsSwitch = false;
    uintptr_t window = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--set") {
            size_t taken = 0;
            // The list ends at the first word without an equals sign: --set A=1 B=2 /s takes two
            // pairs and leaves /s to the outer loop.
            while (i + 1 < arguments.size() && arguments[i + 1].find('=') != std::string::npos) {
                std::pair<std::string, int32_t> setting;
                if (!parseSetting(arguments[++i], setting)) {
                    invocation.error = "--set wants PATH=VALUE with an integer VALUE, not '" + arguments[i] + "'";
                    return invocation;
                }
                invocation.settings.push_back(setting);
                ++taken;
            }
            if (taken == 0) {
                invocation.error = "--set wants at least one PATH=VALUE";
                return invocation;
            }
        } else if (argument == "-window" || argument == "--window") {
            invocation.ownWindow = true;
        } else if (argument == "--wayland") {
            invocation.wayland = true;
        } else if (argument == "--wallpaper") {
            invocation.wallpaper = true;
        } else if (argument == "--end") {
            invocation.end = true;
        } else if (argument == "-root" || argument == "--root") {
            root = true;
        } else if (argument == "-window-id" || argument == "--window-id") {
            // The bounds test must stay first, as it guards the read of the next word.
            if (i + 1 == arguments.size() || !parseWindowId(arguments[i + 1], window)) {
                invocation.error = "-window-id wants a window identifier (decimal or 0x-hex)";
                return invocation;
            }
            windowId = true;
            ++i;
        } else {
            windowsLine += " " + argument;
            // An empty argument reads as the terminating null here and counts as no switch.
            windowsSwitch = windowsSwitch || argument[0] == '/' || argument[0] == '-';
        }
    }

    if (invocation.end) {
        if (invocation.ownWindow || root || windowId || windowsSwitch || !invocation.settings.empty()) {
            invocation.error = "--end takes --wayland or --wallpaper alone";
            return invocation;
        }
        // Names the run it ends: a full-screen saver, or the wallpaper.
        invocation.commandLine = {RunMode::FullScreen, 0};
        return invocation;
    }
    // Windows switches are not looked at here, so --wallpaper /s is still the wallpaper. Any
    // settings stay in the result and onlySet stays false, so they are stored before it runs.
    if (invocation.wallpaper) {
        if (invocation.ownWindow || root || windowId) {
            invocation.error = "--wallpaper draws on Wayland outputs, not in an X window";
            return invocation;
        }
        invocation.commandLine = {RunMode::FullScreen, 0};
        return invocation;
    }
    if (invocation.ownWindow) {
        invocation.commandLine = {RunMode::Preview, rootWindow};
        return invocation;
    }
    uintptr_t named = 0;
    // An unreadable or zero XSCREENSAVER_WINDOW counts as not set.
    const bool hasNamed = xscreensaverWindow && parseWindowId(xscreensaverWindow, named);
    // The variable alone must not override a Windows switch or --set: with it in the environment,
    // /c still reaches parseCommandLine.
    if (windowId || root || (hasNamed && !windowsSwitch && invocation.settings.empty())) {
        invocation.drawIntoWindow = true;
        // An explicit identifier wins over the variable, and the variable over the root: -root
        // with XSCREENSAVER_WINDOW=0x2a draws into window 42.
        invocation.commandLine = {RunMode::Preview, windowId ? window : hasNamed ? named : rootWindow};
        return invocation;
    }
    if (!invocation.settings.empty() && !windowsSwitch) {
        invocation.onlySet = true;
        return invocation;
    }
    invocation.commandLine = parseCommandLine(windowsLine, rootWindow);
    return invocation;
}

bool wantsWayland(const SaverInvocation& invocation, const char* waylandDisplay, const char* xDisplay) {
    if (invocation.wallpaper) return true;
    // An X window named or asked for keeps its meaning whatever else is said.
    if (invocation.drawIntoWindow || invocation.ownWindow) return false;
    if (invocation.wayland) return true;
    // A variable set to an empty text counts as unset. With both displays set the answer is X11.
    const bool wayland = waylandDisplay && *waylandDisplay;
    const bool x11 = xDisplay && *xDisplay;
    return wayland && !x11;
}

} // namespace vantolux
