#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

class DialogSeam;
class SettingsNode;

struct DisplayMode {
    std::string name;
    uint32_t refreshRate = 0;
    uint32_t bitDepth = 0;
    uint32_t height = 0;
    uint32_t width = 0;
};

// "1024x768 32 Bit Colour 75hz", without the rate when it is 0.
std::string displayModeName(const DisplayModeSettings& mode);
DisplayMode makeDisplayMode(const DisplayModeSettings& mode);

// Every mode the display offers with 16, 24 or 32 bits per pixel, in the
// display's order, duplicates included.
std::vector<DisplayMode> enumerateDisplayModes(DisplayModes& display);
DisplayMode currentDisplayMode(DisplayModes& display);

// Switches to the mode of the Display settings when Display/Width is not 0
// and the display accepts it; a refused mode is ignored.
void applyConfiguredDisplayMode(DisplayModes& display, SettingsNode& settings);
void restoreDisplayMode(DisplayModes& display);

// The Resolution list: "Desktop", then every mode; selects the item that
// matches the Display settings (the last of several, none when none does).
void fillResolutionList(const std::vector<DisplayMode>& modes, SettingsNode& settings, DialogSeam& dialogs,
                        uintptr_t dialog, int comboBox);
// Writes the four Display settings from list item `index` (0 = "Desktop").
void selectResolution(const std::vector<DisplayMode>& modes, SettingsNode& settings, int32_t index);

} // namespace vantolux
