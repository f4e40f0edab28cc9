/*
 * Runs the saver or wallpaper from start to exit code: it connects to the compositor, waits for an
 * output, opens EGL, installs the process-wide services, then hands a window host and its display
 * modes to the common runner. The clock, HTTP client and OpenGL platform are installed as pointers
 * to locals, so they are taken back before returning. Failures go to stderr and give exit code 1.
 */
#include "platforms/wayland/WaylandSession.h"

#include <chrono>
#include <cstdio>

#include "platforms/posix/MonotonicClock.h"
#include "platforms/wayland/EglContext.h"
#include "platforms/wayland/WaylandConnection.h"
#include "platforms/wayland/WaylandDisplayModes.h"
#include "platforms/wayland/WaylandWindowHost.h"
#include "platforms/linux-desktop/CurlHttpClient.h"
#include "platforms/linux-desktop/EndSignals.h"
#include "platforms/linux-desktop/RegFileStore.h"
#include "platforms/linux-desktop/SaverArguments.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"
#include "render/OpenGL.h"
#include "render/Texture.h"
#include "settings/SettingsNode.h"
#include "shell/Runners.h"

namespace vantolux {

namespace {

// How long the saver waits for an output when there is none at the start (a
// closed lid, an undock under way). The wallpaper waits for as long as it runs.
constexpr std::chrono::seconds kSaverWaitsForOutputs{30};

int fail(const std::string& why) {
    std::fprintf(stderr, "vantolux: the screen saver cannot run on Wayland: %s\n", why.c_str());
    return 1;
}

} // namespace

int runOnWayland(const SaverInvocation& invocation, const std::string& programPath, SettingsFolderStore& store) {
    const RunMode mode = invocation.commandLine.mode;
    // Checked before connecting, so an unsupported mode is refused without touching the
    // compositor. The wallpaper passes whatever its mode.
    if (!invocation.wallpaper && mode != RunMode::FullScreen && mode != RunMode::Test)
        return fail("only full screen (/s) and --wallpaper run there; previews need an X display");
    std::string why;
    WaylandConnection connection;
    if (!connection.open(why)) return fail(why);
    // Installed before the wait below, so that a signal can end it while there is no output yet.
    installEndSignals(WaylandWindowHost::requestCloseFromSignal);
    // A limit of -1 means no limit; the saver's 30 seconds become 30000 ms.
    const auto limit = invocation.wallpaper ? std::chrono::milliseconds(-1)
                                            : std::chrono::milliseconds(kSaverWaitsForOutputs);
    // Being stopped or timing out counts as a normal end, while a lost connection is an error.
    // Nothing is installed yet that these returns would have to undo.
    switch (connection.waitForOutputs(limit, endRequested)) {
    case WaylandConnection::OutputWait::kReady: break;
    case WaylandConnection::OutputWait::kStopped: return 0;
    case WaylandConnection::OutputWait::kLost: return fail("the connection to the Wayland compositor was lost");
    case WaylandConnection::OutputWait::kTimedOut:
        std::fprintf(stderr, "vantolux: no output came within %d seconds; the screen saver ends\n",
                     int(kSaverWaitsForOutputs.count()));
        return 0;
    }
    // Declared after the connection and so destroyed before it, since it is built on the
    // connection's display.
    EglContext egl(connection.display());
    if (!egl.open(why)) return fail(why);

    MonotonicClock clock;
    installClock(&clock);
    CurlHttpClient http;
    setTextureHttpClient(&http);
    EglGLLoader loader;
    StderrMessageBox messageBox;
    OpenGL::setPlatform(&egl, &loader, &messageBox);
    int exitCode = 1;
    {
        // The inner scope destroys the windows while the OpenGL platform and clock are still
        // installed.
        WaylandWindowHost windows(connection, egl,
                                  invocation.wallpaper ? WaylandWindowHost::Role::kWallpaper
                                                       : WaylandWindowHost::Role::kSaver);
        if (windows.prepareSurfaces(why)) {
            if (windows.usesWindows())
                std::fprintf(stderr, "vantolux: the compositor offers no layer shell: the screen saver shows a "
                                     "full-screen window on each output instead\n");
            WaylandDisplayModes modes(windows);
            TerminalLoadingDisplay loading;
            ShellPlatform platform{windows, modes, store, loading, messageBox, settingsRoot(), programPath, {}};
            // The runner gets FullScreen even for the test mode and the wallpaper; the role given
            // to the windows makes the difference.
            exitCode = runScreenSaver(platform, {RunMode::FullScreen, 0});
            // A failure recorded by the windows overrides the runner's own exit code.
            if (!windows.failure().empty()) exitCode = fail(windows.failure());
        } else {
            exitCode = fail(why);
        }
    }
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    setTextureHttpClient(nullptr);
    installClock(nullptr);
    return exitCode;
}

} // namespace vantolux
