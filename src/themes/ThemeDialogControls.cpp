/*
 * Moves slider and check box states between the settings and a theme's dialog: the initialise
 * functions fill the controls, the store functions write them back.
 */
#include "themes/ThemeDialogControls.h"

#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/WindowsMessages.h"

namespace vantolux {

namespace {
// Settings count thousandths: a slider at 500 is the fraction 0.5 once a theme multiplies it by
// 0.001.
constexpr int32_t kSliderMaximum = 1000;
} // namespace

void initialiseTrackbars(DialogSeam& seam, uintptr_t dialog, std::span<const TrackbarSetting> trackbars) {
    SettingsNode& root = settingsRoot();
    for (const TrackbarSetting& trackbar : trackbars) {
        // The range goes first because a Windows trackbar clips its position to the range it has.
        seam.setTrackbarRangeMax(dialog, trackbar.control, kSliderMaximum);
        seam.setTrackbarRangeMin(dialog, trackbar.control, 0);
        seam.setTrackbarPosition(dialog, trackbar.control, readSetting(root, trackbar.path));
    }
}

void storeTrackbars(DialogSeam& seam, uintptr_t dialog, std::span<const TrackbarSetting> trackbars) {
    for (const TrackbarSetting& trackbar : trackbars)
        writeSetting(settingsRoot(), trackbar.path, seam.trackbarPosition(dialog, trackbar.control));
}

void initialiseShadowsCheckBox(DialogSeam& seam, uintptr_t dialog) {
    SettingsNode& root = settingsRoot();
    if (scene().playback.shadowsUnavailable) {
        // Cleared before the read below, which then finds 0 and leaves the greyed box unticked.
        writeSetting(root, kShadowsSetting, 0);
        seam.enableItem(dialog, kShadowsCheckBox, false);
    }
    if (readSetting(root, kShadowsSetting) != 0) seam.setCheck(dialog, kShadowsCheckBox, true);
}

void storeShadowsCheckBox(DialogSeam& seam, uintptr_t dialog) {
    // Masking drops the other state bits, so exactly 0 or 1 is stored.
    const int32_t ticked = (seam.buttonState(dialog, kShadowsCheckBox) & kBstChecked) ? 1 : 0;
    writeSetting(settingsRoot(), kShadowsSetting, ticked);
}

} // namespace vantolux
