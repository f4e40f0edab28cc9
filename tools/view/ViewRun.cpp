#include "view/ViewRun.h"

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
    const auto load = [&options] { return loadViewScene(options.file, options.gltfOptions); };
    LoadedScene first = load();
    // The OpenGL context reads its settings when it is made: the package's
    // and the command line's are in place before the window.
    settingsRoot().clear();
    if (first.tables) readPackageSettings(first, settingsRoot());
    for (const auto& [path, value] : options.settings) writeSetting(settingsRoot(), path, value);

    Reloader reloader(platform.watch, load, first.files);
    ViewSession session(options, out, err);
    ViewWindow window(platform.host, session, reloader, platform.setTitle);
    const uintptr_t handle = platform.createWindow
                                 ? platform.createWindow(options.width, options.height, window)
                                 : platform.host.createChildWindow(platform.desktop, 0, 0, options.width,
                                                                   options.height, window);
    if (!handle || window.failed()) {
        err << "vantolux-view: cannot open an OpenGL window\n";
        if (handle) platform.host.destroyWindow(handle);
        return kExitFailed;
    }
    // A file that cannot be read opens the window all the same: the next
    // good write shows.
    session.present(std::move(first));
    if (platform.setTitle) platform.setTitle(handle, session.title(0.0));
    return window.run();
}

} // namespace vantolux::view
