// Dialog 348: the Logo theme's three sliders and the shadows check box. The
// frame reads the settings every time, so nothing here calls update.
#include "seams/DialogSeam.h"
#include "base/WindowsMessages.h"
#include "themes/ThemeDialogControls.h"
#include "themes/Theme_Logo.h"

namespace vantolux {

namespace {

constexpr TrackbarSetting kLogoTrackbars[] = {
    {Theme_Logo::kRotationTrackbar, Theme_Logo::kRotationSetting},
    {Theme_Logo::kSpeedTrackbar, Theme_Logo::kSpeedSetting},
    {Theme_Logo::kSizeTrackbar, Theme_Logo::kSizeSetting},
};

} // namespace

int Theme_Logo::dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    DialogSeam* seam = installedDialogSeam();
    switch (message) {
    case kWmInitDialog:
        if (seam) {
            initialiseTrackbars(*seam, dialog, kLogoTrackbars);
            initialiseShadowsCheckBox(*seam, dialog);
        }
        return 1;
    case kWmHScroll:
        if (seam) storeTrackbars(*seam, dialog, kLogoTrackbars);
        return 1;
    case kWmCommand:
        if (seam && commandControl(wParam) == kShadowsCheckBox && commandNotification(wParam) == kBnClicked)
            storeShadowsCheckBox(*seam, dialog);
        return 1;
    default:
        return 0;
    }
}

} // namespace vantolux
