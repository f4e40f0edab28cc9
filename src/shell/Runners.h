#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "shell/CommandLine.h"

namespace vantolux {

class DisplayModes;
class LoadingDisplay;
class MessageBoxSeam;
class RegistryStore;
class ScreenSaver;
class SettingsNode;
class WindowHost;

// The platform behind one run of the screen saver.
struct ShellPlatform {
    WindowHost& windows;
    DisplayModes& display;
    RegistryStore& registry;
    LoadingDisplay& loading;
    // Where a loading failure is told to the user (not in preview runs).
    MessageBoxSeam& messageBox;
    SettingsNode& settings;
    // The file the package is appended to: the program's own.
    std::string programPath;
    // The configuration dialog, given its owner window; without it
    // configuration only loads.
    std::function<void(uintptr_t owner)> configure;
};

// Exit code of a run whose package could not be loaded.
constexpr int kLoadFailedExitCode = 1;

// Exit code of a full-screen run whose window could not be set up.
constexpr int kStartFailedExitCode = 1;

// Each runner loads the package first; a package that cannot be read or is
// invalid is logged, shown in a message box (except in preview) and ends the
// run with kLoadFailedExitCode. The bare runtime (no package at all) ends the
// same way, but tells the user what it is only once (each time in
// configuration; see BareRuntime.h). Otherwise they return 0.
int runFullScreen(ShellPlatform& platform, uintptr_t window);
// Also ends when the host has destroyed the preview window.
int runPreview(ShellPlatform& platform, uintptr_t window);
int runConfiguration(ShellPlatform& platform, uintptr_t window);

// Runs the mode of a parsed command line; ChangePassword returns 0 at once.
int runScreenSaver(ShellPlatform& platform, const CommandLine& commandLine);

// Dispatches messages until the saver stops running (or its window is gone
// and `endWithWindow`) or WM_QUIT arrives; returns the exit code WM_QUIT
// carried, whoever posted it.
int runMessageLoop(WindowHost& windows, const ScreenSaver& saver, bool endWithWindow);

} // namespace vantolux
