// Dialog 347: the Dynamics theme's sliders and mode buttons.
#include "platform/DialogSeam.h"
#include "settings/SettingsNode.h"
#include "shell/WindowsMessages.h"
#include "themes/Theme_Dynamics.h"

namespace vantolux {

namespace {

struct TrackbarSetting {
    int control;
    const char* path;
};

constexpr TrackbarSetting kTrackbars[] = {
    {Theme_Dynamics::kObjectsTrackbar, Theme_Dynamics::kObjectsSetting},
    {Theme_Dynamics::kSpeedTrackbar, Theme_Dynamics::kSpeedSetting},
    {Theme_Dynamics::kSizeTrackbar, Theme_Dynamics::kSizeSetting},
};

void initialiseControls(DialogSeam& seam, uintptr_t dialog) {
    SettingsNode& root = settingsRoot();
    for (const TrackbarSetting& trackbar : kTrackbars) {
        seam.setTrackbarRangeMax(dialog, trackbar.control, 1000);
        seam.setTrackbarRangeMin(dialog, trackbar.control, 0);
        seam.setTrackbarPosition(dialog, trackbar.control, readSetting(root, trackbar.path));
    }
    const int32_t type = readSetting(root, Theme_Dynamics::kTypeSetting);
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
        if (seam) initialiseControls(*seam, dialog);
        return 1;
    case kWmCommand:
        if (seam && commandNotification(wParam) == kBnClicked) modeButtonClicked(*seam, dialog, commandControl(wParam));
        return 1;
    case kWmHScroll:
        if (seam) {
            for (const TrackbarSetting& trackbar : kTrackbars)
                writeSetting(settingsRoot(), trackbar.path, seam->trackbarPosition(dialog, trackbar.control));
        }
        // Any slider rebuilds every body of the preview.
        update();
        return 1;
    default:
        return 0;
    }
}

} // namespace vantolux
