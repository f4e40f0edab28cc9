#pragma once
#include <cstdint>

#include "settings/FrameRateSetting.h"
#include "settings/SettingsNode.h"

namespace vantolux {

// How many of a theme's fixed steps (each meant for 1/60 s) one displayed
// frame stands for, so that a lower frame cap does not play the scene in slow
// motion: one per frame at a cap of 60 or more and when uncapped (0, the
// display's own pace), as frames have always been; below 60, 60/cap on
// average (two a frame at 30, alternately two and three at 25).
class CapSteps {
public:
    static constexpr uint32_t kStepsPerSecond = 60;

    // Reads the cap from the settings tree; the count starts afresh.
    void start(SettingsNode& root) {
        const int32_t cap = readSetting(root, kMaxFpsSetting);
        cap_ = cap > 0 && uint32_t(cap) < kStepsPerSecond ? uint32_t(cap) : kStepsPerSecond;
        owed_ = 0;
    }
    // The steps for the next frame; before `start`, one.
    uint32_t next() {
        owed_ += kStepsPerSecond;
        const uint32_t steps = owed_ / cap_;
        owed_ %= cap_;
        return steps;
    }

private:
    uint32_t cap_ = kStepsPerSecond;
    uint32_t owed_ = 0;
};

} // namespace vantolux
