// Dialog 347: the Dynamics theme's sliders and mode buttons.
#include "seams/DialogSeam.h"
#include "settings/SettingsNode.h"
#include "base/WindowsMessages.h"
#include "themes/ThemeDialogControls.h"
#include "themes/Theme_Dynamics.h"

namespace vantolux {

namespace {

constexpr TrackbarSetting kDynamicsTrackbars[] = {
    {Theme_Dynamics::kObjectsTrackbar, Theme_Dynamics::kObjectsSetting},
    {Theme_Dynamics::kSpeedTrackbar, Theme_Dynamics::kSpeedSetting},
    {Theme_Dynamics::kSizeTrackbar, Theme_Dynamics::kSizeSetting},
};

void initialiseModeButtons(DialogSeam& seam, uintptr_t dialog) {
    const int32_t type = readSetting(settingsRoot(), Theme_Dynamics::kTypeSetting);
    if (type == Theme_Dynamics::kTumbling) seam.setCheck(dialog, Theme_Dynamics::kTumblingRadio, true);
    if (type == Theme_Dynamics::kBouncing) seam.setCheck(dialog, Theme_Dynamics::kBouncingRadio, true);
}

// A mode button: the mode changes when the clicked button is now checked.
// Nothing is rebuilt; the frame loop and later resets read the mode.
void modeButtonClicked(DialogSeam& seam, uintptr_t dialog, uint32_t control) {
    int32_t type;
    if (control == Theme_Dynamics::kTumblingRadio)
        type = Theme_Dynamics::kTumbling;
    else if (control == Theme_Dynamics::kBouncingRadio)
        type = Theme_Dynamics::kBouncing;
    else
        return;
    if (seam.buttonState(dialog, int(control)) & kBstChecked)
        writeSetting(settingsRoot(), Theme_Dynamics::kTypeSetting, type);
}

} // namespace

int Theme_Dynamics::dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    DialogSeam* seam = installedDialogSeam();
    switch (message) {
    case kWmInitDialog:
        if (seam) {
            initialiseTrackbars(*seam, dialog, kDynamicsTrackbars);
            initialiseModeButtons(*seam, dialog);
        }
        return 1;
    case kWmCommand:
        if (seam && commandNotification(wParam) == kBnClicked) modeButtonClicked(*seam, dialog, commandControl(wParam));
        return 1;
    case kWmHScroll:
        if (seam) storeTrackbars(*seam, dialog, kDynamicsTrackbars);
        // Any slider rebuilds every body of the preview.
        update();
        return 1;
    default:
        return 0;
    }
}

} // namespace vantolux
