// The screen saver's entry point on Windows: sets up the process, plugs the
// Windows implementations into the seams and runs the mode the command line
// asks for. Everything else is the platform-neutral shell.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/Utf16.h"
#include "seams/Clock.h"
#include "seams/DialogSeam.h"
#include "platforms/win32/WglLoader.h"
#include "platforms/win32/WinConfigurationDialogHost.h"
#include "platforms/win32/WinDialogSeam.h"
#include "platforms/win32/WglPixelFormatDriver.h"
#include "platforms/win32/WinClock.h"
#include "platforms/win32/WinDisplayModes.h"
#include "platforms/win32/WinInetHttpClient.h"
#include "platforms/win32/WinLoadingDialog.h"
#include "platforms/win32/WinMessageBox.h"
#include "platforms/win32/WinRegistryStore.h"
#include "platforms/win32/WinWindowHost.h"
#include "render/OpenGL.h"
#include "render/Texture.h"
#include "settings/SettingsNode.h"
#include "shell/CommandLine.h"
#include "shell/ConfigurationDialog.h"
#include "shell/Runners.h"

namespace {

// The saver's own file as UTF-8, the form every path has inside the program;
// it may lie in a folder whose name the ANSI code page cannot spell.
std::string programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return vantolux::utf8(path.substr(0, length));
        path.resize(path.size() * 2);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace vantolux;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_USEREX_CLASSES;
    InitCommonControlsEx(&controls);
    // The saver yields to every other program; the loader thread it starts
    // later runs at its default priority.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);

    const CommandLine commandLine =
        parseCommandLine(utf8(GetCommandLineW()), reinterpret_cast<uintptr_t>(GetDesktopWindow()));
    if (commandLine.mode == RunMode::ChangePassword) return 0;

    WinClock clock;
    installClock(&clock);
    WglPixelFormatDriver pixelFormats;
    WglLoader loader;
    WinMessageBox messageBox;
    OpenGL::setPlatform(&pixelFormats, &loader, &messageBox);
    WinInetHttpClient http;
    setTextureHttpClient(&http);

    WinWindowHost windows;
    WinDisplayModes display;
    WinRegistryStore registry;
    WinLoadingDialog loading;
    WinConfigurationDialogHost dialogs;
    WinDialogSeam dialogControls;
    installDialogSeam(&dialogControls);
    auto configure = [&](uintptr_t owner) {
        ConfigurationPlatform configuration{dialogs, windows, display, registry, messageBox, settingsRoot()};
        runConfigurationDialog(configuration, owner);
    };
    ShellPlatform platform{windows, display, registry, loading, messageBox, settingsRoot(), programPath(), configure};
    const int exitCode = runScreenSaver(platform, commandLine);

    installDialogSeam(nullptr);

    setTextureHttpClient(nullptr);
    installClock(nullptr);
    return exitCode;
}
