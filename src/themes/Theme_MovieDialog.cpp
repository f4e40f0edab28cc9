// Dialog 346: the Movie theme's camera list and the shadows check box.
#include "seams/DialogSeam.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/WindowsMessages.h"
#include "themes/ThemeDialogControls.h"
#include "themes/Theme_Movie.h"

namespace vantolux {

namespace {

// "Random" is offered, as the list's first item, only when there is a choice.
bool offersRandom() { return scene().cameras.size() >= 2; }

void fillCameraList(DialogSeam& seam, uintptr_t dialog) {
    const int list = Theme_Movie::kCameraList;
    if (offersRandom()) seam.addComboString(dialog, list, "Random");
    for (const auto& camera : scene().cameras) seam.addComboString(dialog, list, camera->name);

    const int32_t setting = readSetting(settingsRoot(), Theme_Movie::kCameraSetting);
    int32_t item = setting;
    // With "Random" at item 0 the cameras sit one place lower: setting -1 selects item 0 and
    // setting 2 selects item 3. With fewer than two cameras nothing is shifted and the setting is
    // the item itself.
    if (offersRandom()) item = setting == Theme_Movie::kRandomCamera ? 0 : setting + 1;
    seam.selectComboItem(dialog, list, item);
}

void storeCameraChoice(DialogSeam& seam, uintptr_t dialog) {
    const int32_t item = seam.selectedComboItem(dialog, Theme_Movie::kCameraList);
    if (!offersRandom()) {
        // Without a "Random" item the list index is the camera index. A stored -1 still works
        // here: pickRandomCamera takes the remainder by one camera, or keeps camera 0 when there
        // is none.
        writeSetting(settingsRoot(), Theme_Movie::kCameraSetting, item);
    } else if (item >= 0) {
        // Reverses the shift of fillCameraList: item 0 stores -1 and item 3 stores camera 2. A
        // negative item leaves the setting as it was.
        writeSetting(settingsRoot(), Theme_Movie::kCameraSetting, item == 0 ? Theme_Movie::kRandomCamera : item - 1);
    }
}

} // namespace

int Theme_Movie::dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    DialogSeam* seam = installedDialogSeam();
    switch (message) {
    case kWmInitDialog:
        if (seam) {
            fillCameraList(*seam, dialog);
            initialiseShadowsCheckBox(*seam, dialog);
        }
        return 1;
    case kWmCommand: {
        const uint32_t control = commandControl(wParam);
        const uint32_t notification = commandNotification(wParam);
        if (control == uint32_t(kCameraList) && notification == kCbnSelChange) {
            // The store has to come before update, because chooseCamera reads the camera back from
            // the setting.
            if (seam) storeCameraChoice(*seam, dialog);
            // The preview switches to the new camera at once.
            update();
        } else if (control == uint32_t(kShadowsCheckBox) && notification == kBnClicked) {
            if (seam) storeShadowsCheckBox(*seam, dialog);
        }
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace vantolux
