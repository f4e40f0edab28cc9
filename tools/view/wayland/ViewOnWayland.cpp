/*
 * Connects to the compositor and runs the view there, giving back nothing only while the X display
 * can still take over. The connection, EGL context, clock and GL platform come first; the host,
 * folder watch and drops live in an inner scope, so they are gone before the platform and clock
 * are unset. A dropped file goes from WaylandDrops through the host as a WM_DROPFILES message, and
 * the window's droppedFile action reads it back.
 */
#include "view/wayland/ViewOnWayland.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platforms/posix/MonotonicClock.h"
#include "platforms/wayland/EglContext.h"
#include "platforms/wayland/WaylandConnection.h"
#include "platforms/wayland/WaylandWindowHost.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"
#include "render/OpenGL.h"
#include "view/InotifyFolderWatch.h"
#include "view/ViewRun.h"
#include "view/wayland/WaylandDrops.h"

namespace vantolux::view {

namespace {
void requestClose(int) { WaylandWindowHost::requestCloseFromSignal(); }
} // namespace

std::optional<int> runViewOnWayland(const ViewOptions& options) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (!socket || !*socket) return std::nullopt;
    std::string why;
    WaylandConnection connection;
    // A compositor that cannot be reached, or shows no windows, leaves the
    // view to the X display.
    if (!connection.open(why) || !connection.windowShell()) return std::nullopt;
    EglContext egl(connection.display());
    // From here on a failure is the view's own: it returns kExitFailed, not nothing, so the X
    // display is not tried.
    if (!egl.open(why)) {
        std::cerr << "vantolux-view: " << why << "\n";
        return kExitFailed;
    }
    MonotonicClock clock;
    installClock(&clock);
    EglGLLoader loader;
    StderrMessageBox messageBox;
    OpenGL::setPlatform(&egl, &loader, &messageBox);
    int status;
    {
        WaylandWindowHost host(connection, egl, WaylandWindowHost::Role::kWindow);
        std::signal(SIGTERM, requestClose);
        std::signal(SIGINT, requestClose);
        InotifyFolderWatch watch;
        // A dropped file's name travels to the window in WM_DROPFILES's wParam.
        uintptr_t shown = 0;
        // The pointer to the file name is good only until this callback returns, so the message
        // has to be handled within sendMessage. While shown is 0 there is no window to tell and
        // the drop is ignored.
        WaylandDrops drops(connection.display(), [&host, &shown](const std::string& file) {
            if (shown) host.sendMessage(shown, kWmDropFiles, reinterpret_cast<uintptr_t>(&file), 0);
        });
        WindowActions actions{[&host](uintptr_t window, const std::string& title) { host.setTitle(window, title); },
                              [&host](uintptr_t window) { host.toggleFullScreen(window); },
                              [](uintptr_t drop) { return *reinterpret_cast<const std::string*>(drop); }};
        ViewPlatform platform{host, watch, 0, actions, {}, [&shown](uintptr_t window) { shown = window; }};
        status = runView(options, platform, std::cout, std::cerr);
        // A host failure overrides whatever status runView returned, even success.
        if (!host.failure().empty()) {
            std::cerr << "vantolux-view: " << host.failure() << "\n";
            status = kExitFailed;
        }
    }
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    installClock(nullptr);
    return status;
}

} // namespace vantolux::view
