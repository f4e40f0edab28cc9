#include "view/ViewRun.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/Files.h"
#include "settings/SettingsNode.h"
#include "view/Reloader.h"
#include "view/ViewSession.h"
#include "view/ViewWindow.h"

namespace vantolux::view {

std::optional<int> readViewArguments(const std::vector<std::string>& arguments, ViewOptions& options,
                                     std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<ViewOptions> parsed = parseViewArguments(arguments, error);
    if (!parsed) {
        err << "vantolux-view: " << error << "\n" << kViewUsage;
        return kExitUsage;
    }
    if (parsed->help) {
        out << kViewUsage;
        return kExitOk;
    }
    options = std::move(*parsed);
    return std::nullopt;
}

int runView(const ViewOptions& options, ViewPlatform& platform, std::ostream& out, std::ostream& err) {
    // The reload thread makes every load, the first too: FILE's folder is
    // watched before it is read, so a save made meanwhile is not lost.
    const auto load = std::make_shared<ViewLoad>(options.file, options.gltfOptions);
    platform.watch.reportTo(&err);
    Reloader reloader(platform.watch, [load] { return (*load)(); }, {utf8Path(options.file)});
    reloader.requestReload();
    LoadedScene first = reloader.waitForLoad();
    // The OpenGL context reads its settings when it is made: the package's
    // and the command line's are in place before the window.
    settingsRoot().clear();
    if (first.tables) readPackageSettings(first, settingsRoot());
    for (const auto& [path, value] : options.settings) writeSetting(settingsRoot(), path, value);

    ViewSession session(options, out, err);
    ViewWindow window(platform.host, session, reloader, *load, platform.actions);
    const uintptr_t handle = platform.createWindow
                                 ? platform.createWindow(options.width, options.height, window)
                                 : platform.host.createChildWindow(platform.desktop, 0, 0, options.width,
                                                                   options.height, window);
    if (!handle || window.failed()) {
        err << "vantolux-view: cannot open an OpenGL window\n";
        if (handle) platform.host.destroyWindow(handle);
        return kExitFailed;
    }
    if (platform.windowMade) platform.windowMade(handle);
    // A file that cannot be read opens the window all the same: the next
    // good write shows.
    session.present(std::move(first));
    if (platform.actions.setTitle) platform.actions.setTitle(handle, session.title(0.0));
    const int status = window.run();
    if (reloader.loading()) {
        // Closed while a load runs (a large file can take seconds): leave
        // now. The window and its context are gone; the system takes the rest.
        out.flush();
        err.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace vantolux::view
