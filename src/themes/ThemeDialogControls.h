#pragma once
// Control handling that several theme dialogs share: slider settings and the
// "Enable Shadows" check box.
#include <cstdint>
#include <span>

#include "seams/DialogSeam.h"

namespace vantolux {

// Control 1044 in the Movie and Logo dialogs.
constexpr int kShadowsCheckBox = 1044;
constexpr const char* kShadowsSetting = "Renderer/Shadows";

// A trackbar and the integer setting it shows.
struct TrackbarSetting {
    int control;
    const char* path;
};

// Each trackbar gets the range 0 to 1000 and the position of its setting.
void initialiseTrackbars(DialogSeam& seam, uintptr_t dialog, std::span<const TrackbarSetting> trackbars);
// Writes every trackbar's position to its setting.
void storeTrackbars(DialogSeam& seam, uintptr_t dialog, std::span<const TrackbarSetting> trackbars);

// A package that cannot show shadows turns the setting off and the check box
// grey; the box is ticked when the setting is on.
void initialiseShadowsCheckBox(DialogSeam& seam, uintptr_t dialog);
// The box's tick (bit 0 of its state) becomes the setting.
void storeShadowsCheckBox(DialogSeam& seam, uintptr_t dialog);

} // namespace vantolux
