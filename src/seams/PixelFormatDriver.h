#pragma once
#include <cstdint>

#include "seams/PixelFormat.h"

namespace vantolux {

// What the context logic asks of the windowing system's pixel formats and
// rendering contexts: GDI and WGL on Windows, GLX on X11, OSMesa headless.
// Devices and contexts are opaque handles; 0 means none.
class PixelFormatDriver {
public:
    virtual ~PixelFormatDriver() = default;

    // The drawing device of a window (GetDC); 0 when the window has none.
    virtual uintptr_t deviceForWindow(uintptr_t window) = 0;
    // The driver's closest format to the request, 0 when it has none.
    virtual int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) = 0;
    virtual bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) = 0;
    virtual bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) = 0;
    virtual uintptr_t createContext(uintptr_t device) = 0;
    virtual bool makeCurrent(uintptr_t device, uintptr_t context) = 0;
    virtual void makeNoneCurrent() = 0;
    virtual void deleteContext(uintptr_t context) = 0;
    // Gives the device back to the window it was taken from.
    virtual void releaseDevice(uintptr_t window, uintptr_t device) = 0;
};

} // namespace vantolux
