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
        ViewPlatform platform{host, watch, 0,
                              [&host](uintptr_t window, const std::string& title) { host.setTitle(window, title); },
                              {}};
        status = runView(options, platform, std::cout, std::cerr);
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
