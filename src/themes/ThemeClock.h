#pragma once
#include <cstdint>

#include "seams/Clock.h"

namespace vantolux {

// The pausable millisecond clock of the Movie and Logo themes, read from the
// multimedia timer. While paused the value is the elapsed time; while running
// it is the start time. It starts paused at 0 and nothing pauses it again, so
// elapsed time counts from the first resume.
class ThemeClock {
public:
    bool paused() const { return paused_; }

    void resume() {
        if (!paused_) return;
        value_ = clockMilliseconds() - value_;
        paused_ = false;
    }
    uint32_t elapsed() const { return paused_ ? value_ : clockMilliseconds() - value_; }

private:
    uint32_t value_ = 0;
    bool paused_ = true;
};

} // namespace vantolux
