#pragma once
// The configuration dialog: the theme's own dialog template with the common
// controls (Resolution list, All monitors, Preview, the OpenGL driver dialog, the credit
// lines, OK and Cancel) handled here, a live preview of the saver inside it,
// and every message handed on to the theme's dialog procedure.
#include <cstdint>

#include "seams/ConfigurationDialogHost.h"

namespace vantolux {

class DisplayModes;
class MessageBoxSeam;
class RegistryStore;
class ScreenSaver;
class SettingsNode;
class WindowHost;

// Control identifiers shared by the three theme dialogs.
namespace config_dialog {
constexpr int kPreview = 3;
constexpr int kConfigureDriver = 4;
constexpr int kCredit = 1002;
constexpr int kWebLink = 1006;
constexpr int kResolution = 1014;
// "All monitors", beside the Resolution list: Display/Monitors.
constexpr int kAllMonitors = 1045;
} // namespace config_dialog

constexpr const char* kNoThemeMessage =
    "This screen saver's package names no theme this program knows, so it has nothing to configure.";

class ConfigurationDialog final : public DialogProcedure {
public:
    ConfigurationDialog(ConfigurationDialogHost& host, ScreenSaver& saver, RegistryStore& registry,
                        SettingsNode& settings);

    intptr_t dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Set while the full-screen preview started by the Preview button runs.
    bool fullPreviewRunning() const { return fullPreview_; }

private:
    void common(uintptr_t dialog, uint32_t message, uintptr_t wParam);
    void initialise(uintptr_t dialog);
    void command(uintptr_t dialog, int control, uint32_t notification);
    void startSmallPreview(uintptr_t dialog);

    ConfigurationDialogHost& host_;
    ScreenSaver& saver_;
    RegistryStore& registry_;
    SettingsNode& settings_;
    bool fullPreview_ = false;
};

// What the configuration runner works with.
struct ConfigurationPlatform {
    ConfigurationDialogHost& dialogs;
    WindowHost& windows;
    DisplayModes& display;
    RegistryStore& registry;
    MessageBoxSeam& messageBox;
    SettingsNode& settings;
};

// The configuration runner: a ScreenSaver for the dialog's previews, the
// theme's dialog run modally, true when it ended with OK. Without a current
// theme there is no dialog to choose: the message box says so instead.
bool runConfigurationDialog(ConfigurationPlatform& platform, uintptr_t owner);

} // namespace vantolux
