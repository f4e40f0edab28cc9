#pragma once
#include <cstdint>

namespace vantolux {

// The millisecond clocks the themes read. Both wrap at 2^32 like the system
// counters they stand for; only differences between readings matter.
class Clock {
public:
    virtual ~Clock() = default;
    // The multimedia timer (timeGetTime): the Movie and Logo theme clocks.
    virtual uint32_t milliseconds() = 0;
    // The system tick count (GetTickCount): the Dynamics clock.
    virtual uint32_t tickCount() = 0;
};

// Installs the program's clock (null uninstalls it). The caller keeps it alive
// while installed. Without a clock time stands still at 0, so a theme driven
// before the platform is set up shows its first frame instead of failing.
void installClock(Clock* clock);
Clock* installedClock();

uint32_t clockMilliseconds();
uint32_t clockTickCount();

} // namespace vantolux
