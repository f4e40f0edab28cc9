#pragma once
#include <cstdint>

#include "seams/Clock.h"
#include "platforms/headless/ScriptedClock.h"

namespace vantolux {
class Theme;
}

namespace vantolux::render {

// Frames a package's theme draws when none is asked for.
constexpr uint32_t kDefaultThemeFrames = 100;
// Milliseconds the clock moves before each theme frame by default (25 per second).
constexpr uint32_t kDefaultThemeStepMilliseconds = 40;

// Plays the current theme as a screen-saver window does once its caching is
// done: initialise on the first frame, then one frame per call. The theme
// reads a scripted clock that starts at 0 and moves a fixed step before each
// frame, so every run draws the same frames.
class ThemeFrameDriver {
public:
    ThemeFrameDriver(Theme& theme, uint32_t stepMilliseconds);
    // Finalises the theme when it was initialised, and restores the clock.
    ~ThemeFrameDriver();
    ThemeFrameDriver(const ThemeFrameDriver&) = delete;
    ThemeFrameDriver& operator=(const ThemeFrameDriver&) = delete;

    void drawFrame();

private:
    Theme& theme_;
    ScriptedClock clock_;
    Clock* previousClock_;
    uint32_t step_;
    bool initialised_ = false;
};

// Releases the program's theme on every way out of a run.
struct ThemeRelease {
    ThemeRelease() = default;
    ~ThemeRelease();
    ThemeRelease(const ThemeRelease&) = delete;
    ThemeRelease& operator=(const ThemeRelease&) = delete;
};

} // namespace vantolux::render
