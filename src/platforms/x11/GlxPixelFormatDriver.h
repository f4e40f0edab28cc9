#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "seams/GLLoader.h"
#include "seams/PixelFormatDriver.h"

namespace vantolux {

// Pixel formats over GLX framebuffer configurations. A window's visual is
// fixed when the window is made, so only configurations of that visual are
// offered for it; format numbers are 1-based positions in the display's
// configuration list. Devices are the windows themselves.
class GlxPixelFormatDriver : public PixelFormatDriver {
public:
    explicit GlxPixelFormatDriver(Display* display) : display_(display) {}

    // The visual a new window should have so that the full request (double
    // buffered RGBA, 24-bit depth, 8-bit stencil) can be met; null if none.
    XVisualInfo* preferredVisual() const;

    uintptr_t deviceForWindow(uintptr_t window) override;
    int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) override;
    bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) override;
    bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) override;
    uintptr_t createContext(uintptr_t device) override;
    bool makeCurrent(uintptr_t device, uintptr_t context) override;
    void makeNoneCurrent() override;
    void deleteContext(uintptr_t context) override;
    void releaseDevice(uintptr_t window, uintptr_t device) override;

    // Ties buffer swaps to the display's refresh when the driver can;
    // false when it cannot (the caller then paces frames itself).
    bool enableSwapInterval(uintptr_t window);

private:
    Display* display_;
    // The configuration set on each window (one window has a context at a time).
    void* chosenConfig_ = nullptr;
    uintptr_t chosenWindow_ = 0;
};

// Extension string and entry points of the current GLX context.
class GlxGLLoader : public GLLoader {
public:
    const char* extensionString() override;
    GLProc getProcAddress(const char* name) override;
};

} // namespace vantolux
