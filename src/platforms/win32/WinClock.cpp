#include "platforms/win32/WinClock.h"

#include <windows.h>
#include <mmsystem.h>

namespace vantolux {

// A 1 ms timer resolution while the clock exists, so timeGetTime and the
// timer messages that drive the frames are not held to the default 10-16 ms.
WinClock::WinClock() { timeBeginPeriod(1); }
WinClock::~WinClock() { timeEndPeriod(1); }

uint32_t WinClock::milliseconds() { return timeGetTime(); }
uint32_t WinClock::tickCount() { return GetTickCount(); }

} // namespace vantolux
