#pragma once
// Pixel-format negotiation: ask for the best format, then step down feature
// by feature, and finally accept software formats, until the driver gives one.
#include <cstdint>

#include "render/OpenGL.h"

namespace vantolux {

class PixelFormatDriver;
class MessageBoxSeam;

// The attempt after which the ladder stops instead of retrying for ever.
constexpr int kLastPixelFormatAttempt = 10;

// The request a process starts with: double-buffered RGBA for a window, 32-bit
// colour with 8-bit alpha, 24-bit depth, 8-bit stencil.
PixelFormatDescriptor initialPixelFormatRequest();

// An installable client driver, or a generic format with a mini client driver.
bool isHardwareAccelerated(const PixelFormatDescriptor& format);

// Runs the ladder on `device`, changing `request` in place (the reductions
// persist for the next negotiation) and filling `described` with the format
// taken. Returns the format, or 0 when attempt kLastPixelFormatAttempt failed
// too.
int negotiatePixelFormat(PixelFormatDriver& driver, MessageBoxSeam& messageBox, uintptr_t device,
                         PixelFormatDescriptor& request, PixelFormatDescriptor& described);

// The box shown when no format could be found or the format could not be set.
void showSeriousError(MessageBoxSeam& messageBox);

} // namespace vantolux
