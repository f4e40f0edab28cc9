#pragma once
#include <cstdint>

#include "settings/SettingsNode.h"

namespace vantolux {

// The most frames per second the saver draws; 0 draws at the display's rate.
// Every package carries it, so the rate shows among the saver's settings.
constexpr const char* kMaxFpsSetting = "Renderer/MaxFps";
constexpr int32_t kDefaultMaxFps = 60;

// Gives the tree the default rate where it has none (an interior node that
// is new holds integer 0, as interior nodes conventionally do); returns the
// setting.
inline int32_t defaultMaxFps(SettingsNode& root) {
    defaultSetting(root, "Renderer", 0);
    return defaultSetting(root, kMaxFpsSetting, kDefaultMaxFps);
}

} // namespace vantolux
