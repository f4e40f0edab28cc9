// The screen saver's entry point on Windows: sets up the process, plugs the
// Windows implementations into the seams and runs the mode the command line
// asks for. Everything else is the platform-neutral shell.
#include <windows.h>
#include <commctrl.h>

#include <string>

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

std::string programPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// The command line as Windows keeps it (UTF-16), in UTF-8 for the reader:
// a saver's path outside the ANSI code page reaches it whole.
std::string commandLineText() {
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    text.resize(size_t(size) - 1);
    return text;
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
        parseCommandLine(commandLineText(), reinterpret_cast<uintptr_t>(GetDesktopWindow()));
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
