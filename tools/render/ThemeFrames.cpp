/*
 * Draws theme frames against a scripted clock that stays installed for the driver's lifetime, so
 * the theme must outlive the driver.
 */
#include "render/ThemeFrames.h"

#include "themes/Theme.h"

namespace vantolux::render {

ThemeFrameDriver::ThemeFrameDriver(Theme& theme, uint32_t stepMilliseconds)
    : theme_(theme), clock_(0), previousClock_(installedClock()), step_(stepMilliseconds) {
    installClock(&clock_);
}

ThemeFrameDriver::~ThemeFrameDriver() {
    // Finalising comes first, while the scripted clock is still the installed one.
    if (initialised_) theme_.finalise();
    installClock(previousClock_);
}

void ThemeFrameDriver::drawFrame() {
    clock_.advance(step_);
    if (!initialised_) {
        theme_.initialise();
        initialised_ = true;
    }
    theme_.frame();
}

ThemeRelease::~ThemeRelease() { releaseTheme(); }

} // namespace vantolux::render
