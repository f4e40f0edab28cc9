#include "seams/Clock.h"

namespace vantolux {

namespace {
Clock* g_clock = nullptr;
} // namespace

void installClock(Clock* clock) { g_clock = clock; }
Clock* installedClock() { return g_clock; }

uint32_t clockMilliseconds() { return g_clock ? g_clock->milliseconds() : 0; }
uint32_t clockTickCount() { return g_clock ? g_clock->tickCount() : 0; }

} // namespace vantolux
