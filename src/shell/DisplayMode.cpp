#include "shell/DisplayMode.h"

#include <cstdio>

#include "seams/DialogSeam.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"

namespace vantolux {

namespace {

constexpr const char* kWidth = "Display/Width";
constexpr const char* kHeight = "Display/Height";
constexpr const char* kBitDepth = "Display/BitDepth";
constexpr const char* kRefreshRate = "Display/RefreshRate";

bool isListedDepth(uint32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

} // namespace

std::string displayModeName(const DisplayModeSettings& mode) {
    char name[96];
    int length = std::snprintf(name, sizeof name, "%ux%u %u Bit Colour", mode.width, mode.height, mode.bitDepth);
    if (mode.refreshRate != 0)
        std::snprintf(name + length, sizeof name - size_t(length), " %uhz", mode.refreshRate);
    return name;
}

DisplayMode makeDisplayMode(const DisplayModeSettings& mode) {
    return {displayModeName(mode), mode.refreshRate, mode.bitDepth, mode.height, mode.width};
}

std::vector<DisplayMode> enumerateDisplayModes(DisplayModes& display) {
    std::vector<DisplayMode> modes;
    DisplayModeSettings mode;
    for (uint32_t index = 0; display.modeAt(index, mode); ++index)
        if (isListedDepth(mode.bitDepth)) modes.push_back(makeDisplayMode(mode));
    return modes;
}

DisplayMode currentDisplayMode(DisplayModes& display) { return makeDisplayMode(display.currentMode()); }

void applyConfiguredDisplayMode(DisplayModes& display, SettingsNode& settings) {
    if (readSetting(settings, kWidth) == 0) return;
    DisplayModeSettings mode;
    mode.width = uint32_t(readSetting(settings, kWidth));
    mode.height = uint32_t(readSetting(settings, kHeight));
    mode.bitDepth = uint32_t(readSetting(settings, kBitDepth));
    mode.refreshRate = uint32_t(readSetting(settings, kRefreshRate));
    Log::message("Changing display mode to %ux%ux%u at %uHz", mode.width, mode.height, mode.bitDepth,
                 mode.refreshRate);
    if (display.testMode(mode)) display.applyMode(mode);
}

void restoreDisplayMode(DisplayModes& display) { display.restoreMode(); }

void fillResolutionList(const std::vector<DisplayMode>& modes, SettingsNode& settings, DialogSeam& dialogs,
                        uintptr_t dialog, int comboBox) {
    dialogs.addComboString(dialog, comboBox, "Desktop");
    for (const DisplayMode& mode : modes) dialogs.addComboString(dialog, comboBox, mode.name);

    if (readSetting(settings, kWidth) == 0) {
        dialogs.selectComboItem(dialog, comboBox, 0);
        return;
    }
    const uint32_t width = uint32_t(readSetting(settings, kWidth));
    const uint32_t height = uint32_t(readSetting(settings, kHeight));
    const uint32_t bitDepth = uint32_t(readSetting(settings, kBitDepth));
    const uint32_t refreshRate = uint32_t(readSetting(settings, kRefreshRate));
    for (size_t i = 0; i < modes.size(); ++i) {
        const DisplayMode& mode = modes[i];
        if (mode.refreshRate == refreshRate && mode.bitDepth == bitDepth && mode.height == height &&
            mode.width == width)
            dialogs.selectComboItem(dialog, comboBox, int32_t(i + 1));
    }
}

void selectResolution(const std::vector<DisplayMode>& modes, SettingsNode& settings, int32_t index) {
    if (index >= 1 && size_t(index) <= modes.size()) {
        const DisplayMode& mode = modes[size_t(index) - 1];
        writeSetting(settings, kRefreshRate, int32_t(mode.refreshRate));
        writeSetting(settings, kBitDepth, int32_t(mode.bitDepth));
        writeSetting(settings, kHeight, int32_t(mode.height));
        writeSetting(settings, kWidth, int32_t(mode.width));
    } else if (index == 0) {
        writeSetting(settings, kWidth, 0);
        settings.path(kHeight).assignValue(settings.path(kWidth));
        settings.path(kBitDepth).assignValue(settings.path(kHeight));
        settings.path(kRefreshRate).assignValue(settings.path(kBitDepth));
    }
}

} // namespace vantolux
