// The Linux screen saver: the runtime a package is appended to. It reads the
// package from its own file and runs it the way the Windows switches, or
// XScreenSaver's conventions, ask, on an X display or a Wayland compositor.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platforms/wayland/WaylandSession.h"
#include "platforms/linux-desktop/RegFileStore.h"
#include "platforms/linux-desktop/SaverArguments.h"
#include "platforms/linux-desktop/SettingsReport.h"
#include "platforms/linux-desktop/SingleInstance.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"
#include "platforms/x11/X11Session.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "scene/SceneTables.h"
#include "shell/Loader.h"
#include "base/Log.h"
#include "themes/Theme.h"

using namespace vantolux;

namespace {

constexpr int kUsageExitCode = 2;

std::string ownPath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), size_t(length)) : std::string();
}

// Stores the --set values over what the saver already has.
int storeSettings(const SaverInvocation& invocation, const std::string& program, SettingsFolderStore& store) {
    TerminalLoadingDisplay loading;
    LoadOutcome outcome;
    loading.run([&](LoadingProgress& progress) {
        outcome = loadScreenSaver(program, &progress, store, settingsRoot());
    });
    if (!outcome.loaded) {
        std::fprintf(stderr, "vantolux: %s\n", loadFailureMessage(outcome.problem).c_str());
        return 1;
    }
    for (const auto& [path, value] : invocation.settings) {
        // Only settings the saver has: a typo must not pass silently.
        const SettingsNode* node = &settingsRoot();
        size_t start = 0;
        while (node && start <= path.size()) {
            const size_t slash = path.find('/', start);
            node = node->find(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (!node || !node->children().empty()) {
            std::fprintf(stderr, "vantolux: this saver has no setting %s\n", path.c_str());
            return kUsageExitCode;
        }
        writeSetting(settingsRoot(), path, value);
    }
    saveRegistry(store, settingsRoot(), scene().playback.title);
    RegFileStore* file = store.file();
    // A damaged file was kept aside and replaced; only a failed write fails.
    if (!file || file->damaged() || !file->problem().empty()) return 1;
    std::fprintf(stderr, "vantolux: stored %zu setting(s) in %s\n", invocation.settings.size(), file->path().c_str());
    return 0;
}

void printConfiguration(SettingsFolderStore& store) {
    const std::string title = scene().playback.title;
    const std::string where = store.file() ? store.file()->path() : settingsFilePath(settingsFolder(), title);
    printSettings(std::cout, settingsRoot(), title, where);
}

} // namespace

int main(int argc, char** argv) {
    // The OpenGL driver allocates and frees its per-frame working memory on
    // every frame. By default the C library gives the free top of the heap
    // back to the system each time, and the next frame faults it in and has
    // it cleared again: at a frame cap, where frames are far apart, that was
    // most of the difference between 20 and 60 frames' CPU time. The heap
    // keeps what it has up to this much instead.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // The trace goes to standard output only when asked for: a saver's
    // standard output is usually nobody's.
    if (!std::getenv("VANTOLUX_TRACE")) Log::setConsole(nullptr);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") {
            std::fputs(kSaverUsage, stdout);
            return 0;
        }

    SaverInvocation invocation = parseSaverArguments(arguments, std::getenv("XSCREENSAVER_WINDOW"), 0);
    if (!invocation.error.empty()) {
        std::fprintf(stderr, "vantolux: %s\n%s", invocation.error.c_str(), kSaverUsage);
        return kUsageExitCode;
    }
    const std::string program = ownPath();
    SettingsFolderStore store(settingsFolder());

    if (!invocation.settings.empty()) {
        const int stored = storeSettings(invocation, program, store);
        if (stored != 0 || invocation.onlySet) return stored;
        // The run loads again; the stored values come back from the file.
        clearScene();
        releaseTheme();
    }
    if (invocation.commandLine.mode == RunMode::ChangePassword) return 0;
    if (invocation.commandLine.mode == RunMode::Configure) {
        TerminalLoadingDisplay loading;
        StderrMessageBox messageBox;
        LoadOutcome outcome;
        loading.run([&](LoadingProgress& progress) {
            outcome = loadScreenSaver(program, &progress, store, settingsRoot());
        });
        if (!outcome.loaded) {
            messageBox.show(loadFailureMessage(outcome.problem).c_str(), "Vantolux");
            return 1;
        }
        printConfiguration(store);
        clearScene();
        return 0;
    }
    // The platform is chosen once, here: the rest of the run is the same on both.
    const bool wayland = wantsWayland(invocation, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    // One saver (and one wallpaper) per display: a second start while one runs
    // (an idle daemon's timeout again, a second lock command) ends at once.
    std::optional<InstanceLock> lock;
    const std::string lockName =
        instanceLockName(invocation, wayland, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (invocation.end) {
        // An idle daemon's resume: whichever saver runs here ends.
        if (lockName.empty() || endLockHolder(instanceLockPath(lockName, std::getenv("XDG_RUNTIME_DIR")), 5000))
            return 0;
        std::fprintf(stderr, "vantolux: the running %s did not end\n",
                     invocation.wallpaper ? "wallpaper" : "screen saver");
        return 1;
    }
    if (!lockName.empty()) {
        lock.emplace(instanceLockPath(lockName, std::getenv("XDG_RUNTIME_DIR")));
        if (lock->heldElsewhere()) {
            std::fprintf(stderr, "vantolux: %s already runs on this display; this one ends\n",
                         invocation.wallpaper ? "the wallpaper" : "a screen saver");
            return 0;
        }
    }
    if (wayland) return runOnWayland(invocation, program, store);
    return runOnX11(invocation, program, store);
}
