#include "platforms/posix/MonotonicClock.h"

#include <time.h>

namespace vantolux {

namespace {

uint32_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncated to 32 bits on purpose: the counters it stands for wrap too.
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

} // namespace

uint32_t MonotonicClock::milliseconds() { return monotonicMilliseconds(); }
uint32_t MonotonicClock::tickCount() { return monotonicMilliseconds(); }

} // namespace vantolux
