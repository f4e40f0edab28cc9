/*
 * Runs one saver session on an X connection: opens the display, checks the target window, builds
 * the platform objects and hands them to runScreenSaver. The clock, HTTP client and OpenGL
 * platform are installed as global pointers to locals of runWithDisplay, so they are cleared
 * before it returns. The display outlives all of those objects.
 */
#include "platforms/x11/X11Session.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "platforms/posix/MonotonicClock.h"
#include "platforms/linux-desktop/CurlHttpClient.h"
#include "platforms/linux-desktop/EndSignals.h"
#include "platforms/x11/GlxPixelFormatDriver.h"
#include "platforms/linux-desktop/RegFileStore.h"
#include "platforms/linux-desktop/SaverArguments.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"
#include "platforms/x11/X11WindowHost.h"
#include "platforms/x11/XRandRDisplayModes.h"
#include "render/OpenGL.h"
#include "render/Texture.h"
#include "settings/SettingsNode.h"
#include "shell/Runners.h"

namespace vantolux {

namespace {

// A window of another program can vanish at any moment; the requests that
// then fail are not worth ending the saver for.
int tolerateXErrors(Display*, XErrorEvent*) { return 0; }

// The server answers 0 for a missing window and also raises an X error. Xlib's default handler
// would end the process there, so tolerateXErrors has to be installed first.
bool windowExists(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

// Kept apart from runOnX11 so that the locals, which use the display, are destroyed on return and
// before XCloseDisplay. They go in reverse order, the window host before the driver it refers to.
int runWithDisplay(Display* display, const SaverInvocation& invocation, const CommandLine& commandLine,
                   const std::string& programPath, SettingsFolderStore& store) {
    MonotonicClock clock;
    installClock(&clock);
    CurlHttpClient http;
    setTextureHttpClient(&http);
    GlxPixelFormatDriver driver(display);
    GlxGLLoader loader;
    StderrMessageBox messageBox;
    OpenGL::setPlatform(&driver, &loader, &messageBox);
    XRandRDisplayModes modes(display);
    X11WindowHost windows(display, driver, [&modes] { return modes.currentMode().refreshRate; });
    windows.fillParentWindows(invocation.drawIntoWindow);
    TerminalLoadingDisplay loading;
    installEndSignals(X11WindowHost::requestCloseFromSignal);

    ShellPlatform platform{windows, modes, store, loading, messageBox, settingsRoot(), programPath, {}};
    int exitCode = runScreenSaver(platform, commandLine);
    // A window failure decides the exit code, whatever runScreenSaver returned.
    if (!windows.failure().empty()) {
        std::fprintf(stderr, "vantolux: the screen saver cannot run: %s\n", windows.failure().c_str());
        // A mode set before the window failed has no window to undo it.
        modes.restoreMode();
        exitCode = 1;
    }

    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    setTextureHttpClient(nullptr);
    installClock(nullptr);
    return exitCode;
}

} // namespace

int runOnX11(const SaverInvocation& invocation, const std::string& programPath, SettingsFolderStore& store) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantolux: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    XSetErrorHandler(tolerateXErrors);
    CommandLine commandLine = invocation.commandLine;
    // Window 0 stands for none given; the root window then serves as the parent.
    if (commandLine.window == 0) commandLine.window = DefaultRootWindow(display);
    if (commandLine.mode == RunMode::Preview && !windowExists(display, Window(commandLine.window))) {
        std::fprintf(stderr, "vantolux: there is no window 0x%lx to draw into\n", (unsigned long)commandLine.window);
        XCloseDisplay(display);
        return 1;
    }

    const int exitCode = runWithDisplay(display, invocation, commandLine, programPath, store);
    XCloseDisplay(display);
    return exitCode;
}

} // namespace vantolux
