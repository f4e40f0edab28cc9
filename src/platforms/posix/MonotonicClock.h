#pragma once
#include "seams/Clock.h"

namespace vantolux {

// Both clocks from CLOCK_MONOTONIC, which like the Windows counters does not
// jump when the wall-clock time is set.
class MonotonicClock final : public Clock {
public:
    uint32_t milliseconds() override;
    uint32_t tickCount() override;
};

} // namespace vantolux
