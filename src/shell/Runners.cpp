#include "shell/Runners.h"

#include <exception>
#include <string>

#include "seams/LoadingDisplay.h"
#include "seams/MessageBoxSeam.h"
#include "seams/WindowHost.h"
#include "scene/SceneTables.h"
#include "shell/BareRuntime.h"
#include "shell/Loader.h"
#include "base/Log.h"
#include "shell/ScreenSaver.h"
#include "base/WindowsMessages.h"
#include "themes/Theme.h"

namespace vantolux {

namespace {

constexpr const char* kLoadFailedCaption = "Vantolux";

// Tears the scene down on every way out of a runner.
struct SceneTeardown {
    ~SceneTeardown() { clearScene(); }
};

// Who hears of a failed load: the full-screen run and the configuration a
// user asked for tell a damaged package; a preview only logs it.
enum class Audience { kFullScreen, kPreview, kConfiguration };

bool load(ShellPlatform& platform, Audience audience) {
    LoadOutcome outcome;
    if (const std::optional<std::string> bare = noPackageAppended(platform.programPath)) {
        // Nothing to load: no loading dialog flashes up at each idle timeout.
        outcome.problem = *bare;
        outcome.noPackage = true;
    } else {
        platform.loading.run([&](LoadingProgress& progress) {
            outcome = loadScreenSaver(platform.programPath, &progress, platform.registry, platform.settings);
        });
    }
    if (outcome.loaded) return true;
    Log::message("%s", loadFailureDetail(outcome.problem).c_str());
    if (outcome.noPackage) {
        // Not a damaged saver but the runtime itself, chosen by mistake: said
        // once, not at every idle timeout.
        tellBareRuntime(platform.registry, platform.messageBox, audience == Audience::kConfiguration);
    } else if (audience != Audience::kPreview) {
        platform.messageBox.show(loadFailureMessage(outcome.problem).c_str(), kLoadFailedCaption);
    }
    return false;
}

} // namespace

int runMessageLoop(WindowHost& windows, const ScreenSaver& saver, bool endWithWindow) {
    uint32_t message = kWmNull;
    uintptr_t wParam = 0;
    while (true) {
        if (windows.dispatchNextMessage(message, wParam)) {
            if (message == kWmQuit) return int(wParam);
            continue;
        }
        windows.idle(saver.idleMilliseconds());
        if (!saver.isRunning() || (endWithWindow && saver.window() == 0)) windows.postQuit(0);
    }
}

int runFullScreen(ShellPlatform& platform, uintptr_t window) {
    SceneTeardown teardown;
    platform.windows.setScreenSaverRunning(true);
    ScreenSaver saver(platform.windows, platform.display, platform.settings);
    if (!load(platform, Audience::kFullScreen)) {
        platform.windows.setScreenSaverRunning(false);
        return kLoadFailedExitCode;
    }
    try {
        saver.Initialise(window);
    } catch (const std::exception& error) {
        // A loop without a window would never end: say why and stop here.
        const std::string text = std::string("The screen saver could not start: ") + error.what();
        Log::message("%s", text.c_str());
        platform.messageBox.show(text.c_str(), kLoadFailedCaption);
        saver.Finalise();
        platform.windows.setScreenSaverRunning(false);
        return kStartFailedExitCode;
    }
    const int exitCode = runMessageLoop(platform.windows, saver, false);
    saver.Finalise();
    platform.windows.setScreenSaverRunning(false);
    return exitCode;
}

int runPreview(ShellPlatform& platform, uintptr_t window) {
    SceneTeardown teardown;
    ScreenSaver saver(platform.windows, platform.display, platform.settings);
    if (!load(platform, Audience::kPreview)) return kLoadFailedExitCode;
    const ClientSize size = platform.windows.clientSize(window);
    saver.begin(window, 0, 0, size.width, size.height);
    const int exitCode = runMessageLoop(platform.windows, saver, true);
    saver.Finalise();
    return exitCode;
}

int runConfiguration(ShellPlatform& platform, uintptr_t window) {
    SceneTeardown teardown;
    if (!load(platform, Audience::kConfiguration)) return kLoadFailedExitCode;
    if (platform.configure) platform.configure(window);
    return 0;
}

int runScreenSaver(ShellPlatform& platform, const CommandLine& commandLine) {
    switch (commandLine.mode) {
    case RunMode::Configure: return runConfiguration(platform, commandLine.window);
    case RunMode::Preview: return runPreview(platform, commandLine.window);
    case RunMode::FullScreen:
    case RunMode::Test: return runFullScreen(platform, commandLine.window);
    case RunMode::ChangePassword: break;
    }
    return 0;
}

} // namespace vantolux
