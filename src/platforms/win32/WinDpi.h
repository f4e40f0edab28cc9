#pragma once
// Sizes in logical pixels (96 per inch, what a user means by "640 wide") and
// the pixels of a window on a monitor scaled to another DPI. The programs
// are per-monitor DPI aware, so Windows scales none of their windows: a
// window made 640 pixels wide is half the size at 200 % unless it asks.
#include <cstdint>

namespace vantolux {

constexpr uint32_t kLogicalDpi = 96;

// `logical` pixels at `dpi`, rounded to the nearest; a DPI of 0 (unknown)
// counts as 96.
uint32_t physicalPixels(uint32_t logical, uint32_t dpi);

// The DPI a window is drawn at: GetDpiForWindow (Windows 10 1607 on), else
// its monitor's GetDpiForMonitor (Windows 8.1 on), else the screen's
// LOGPIXELSX. The newer functions are looked up when called, so the programs
// still start on systems without them.
uint32_t windowDpi(uintptr_t window);

struct OuterSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The size of a window with `style` and `exStyle` whose client area is
// `width` x `height` at `dpi` (the frame and caption drawn at that DPI where
// AdjustWindowRectExForDpi exists).
OuterSize outerSizeForClient(uint32_t width, uint32_t height, uint32_t style, uint32_t exStyle, uint32_t dpi);

} // namespace vantolux
