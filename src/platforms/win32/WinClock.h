#pragma once
#include "seams/Clock.h"

namespace vantolux {

// The system counters the themes were written against: the multimedia timer
// for the Movie and Logo clocks, the tick count for the Dynamics clock.
class WinClock final : public Clock {
public:
    WinClock();
    ~WinClock() override;
    WinClock(const WinClock&) = delete;
    WinClock& operator=(const WinClock&) = delete;

    uint32_t milliseconds() override;
    uint32_t tickCount() override;
};

} // namespace vantolux
