#include "shell/ConfigurationDialog.h"

#include <cctype>
#include <string>
#include <string_view>

#include "seams/DialogSeam.h"
#include "seams/MessageBoxSeam.h"
#include "scene/SceneTables.h"
#include "settings/RegistryPersistence.h"
#include "shell/DialogCommands.h"
#include "settings/SettingsNode.h"
#include "shell/DisplayMode.h"
#include "shell/MonitorViews.h"
#include "shell/OpenGLDriverDialog.h"
#include "shell/ScreenSaver.h"
#include "base/WindowsMessages.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

// The driver dialog's procedure as the host's modal loop wants it.
class DriverDialogProcedure final : public DialogProcedure {
public:
    intptr_t dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return openGLDriverDialogProcedure(dialog, message, wParam, lParam);
    }
};

// The messages the common handling sees before the theme; the theme's answer
// to them is the dialog's answer, 1 without a theme.
// The package is outside input: "open" on a local path or another scheme
// would start a program of its choosing, so only web addresses go to the shell.
bool isWebAddress(const std::string& address) {
    auto startsWith = [&](std::string_view scheme) {
        if (address.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool handledInCommon(uint32_t message) {
    return message == kWmInitDialog || message == kWmDisplayChange || message == kWmCommand ||
           message == kWmParentNotify;
}

} // namespace

ConfigurationDialog::ConfigurationDialog(ConfigurationDialogHost& host, ScreenSaver& saver, RegistryStore& registry,
                                         SettingsNode& settings)
    : host_(host), saver_(saver), registry_(registry), settings_(settings) {}

intptr_t ConfigurationDialog::dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Theme* theme = currentTheme();
    if (!handledInCommon(message)) return theme ? theme->dialogProcedure(dialog, message, wParam, lParam) : 0;
    common(dialog, message, wParam);
    return theme ? theme->dialogProcedure(dialog, message, wParam, lParam) : 1;
}

void ConfigurationDialog::common(uintptr_t dialog, uint32_t message, uintptr_t wParam) {
    switch (message) {
    case kWmInitDialog: initialise(dialog); break;
    case kWmDisplayChange: host_.centreWindow(dialog); break;
    case kWmCommand: command(dialog, int(commandControl(wParam)), commandNotification(wParam)); break;
    case kWmParentNotify:
        // The full-screen preview has just been destroyed; the small preview's
        // own destruction (flag clear) is not a reason to restart anything.
        if (commandControl(wParam) == kWmDestroy && fullPreview_ && currentTheme()) {
            // Cleared first: the new preview's own messages may come back here.
            fullPreview_ = false;
            startSmallPreview(dialog);
        }
        break;
    }
}

void ConfigurationDialog::initialise(uintptr_t dialog) {
    host_.centreWindow(dialog);
    const Playback& playback = scene().playback;
    if (DialogSeam* controls = installedDialogSeam()) {
        controls->setItemText(dialog, config_dialog::kCredit, playback.author);
        controls->setItemText(dialog, config_dialog::kWebLink, playback.web);
    }
    if (!playback.title.empty()) host_.setCaption(dialog, playback.title);
    startSmallPreview(dialog);
    if (DialogSeam* controls = installedDialogSeam()) {
        fillResolutionList(saver_.displayModes(), settings_, *controls, dialog, config_dialog::kResolution);
        controls->setCheck(dialog, config_dialog::kAllMonitors, readSetting(settings_, kMonitorsSetting) != 0);
    }
}

void ConfigurationDialog::startSmallPreview(uintptr_t dialog) {
    Theme* theme = currentTheme();
    if (!theme) return;
    saver_.begin(dialog, theme->previewLeft(), theme->previewTop(), uint32_t(theme->previewWidth()),
                 uint32_t(theme->previewHeight()));
}

void ConfigurationDialog::command(uintptr_t dialog, int control, uint32_t notification) {
    DialogSeam* controls = installedDialogSeam();
    switch (control) {
    case kDialogOk:
        saveRegistry(registry_, settings_, scene().playback.title);
        saver_.Finalise();
        if (controls) controls->endDialog(dialog, kDialogOk);
        break;
    case kDialogCancel:
        // What changed in memory stays there; only OK reaches the registry.
        saver_.Finalise();
        if (controls) controls->endDialog(dialog, 0);
        break;
    case config_dialog::kPreview:
        saver_.Finalise();
        saver_.Initialise(dialog);
        fullPreview_ = true;
        break;
    case config_dialog::kConfigureDriver: {
        DriverDialogProcedure driver;
        host_.runModalDialog(kOpenGLDriverDialogTemplate, dialog, driver);
        break;
    }
    case config_dialog::kWebLink:
        if (notification == kBnClicked && isWebAddress(scene().playback.web))
            host_.openInShell(dialog, scene().playback.web);
        break;
    case config_dialog::kResolution:
        if (notification == kCbnSelChange && controls)
            selectResolution(saver_.displayModes(), settings_,
                             controls->selectedComboItem(dialog, config_dialog::kResolution));
        break;
    case config_dialog::kAllMonitors:
        if (notification == kBnClicked && controls) {
            const bool ticked = (controls->buttonState(dialog, config_dialog::kAllMonitors) & kBstChecked) != 0;
            writeSetting(settings_, kMonitorsSetting, ticked ? 1 : 0);
        }
        break;
    }
}

bool runConfigurationDialog(ConfigurationPlatform& platform, uintptr_t owner) {
    Theme* theme = currentTheme();
    if (!theme) {
        platform.messageBox.show(kNoThemeMessage, "Configure Screen Saver");
        return false;
    }
    ScreenSaver saver(platform.windows, platform.display, platform.settings);
    ConfigurationDialog dialog(platform.dialogs, saver, platform.registry, platform.settings);
    const intptr_t result = platform.dialogs.runModalDialog(theme->dialogTemplate(), owner, dialog);
    return result == kDialogOk;
}

} // namespace vantolux
