#pragma once
#include "seams/PixelFormatDriver.h"

namespace vantolux {

// Pixel formats and rendering contexts of real windows through GDI and WGL.
// Handles pass through as plain numbers (HWND, HDC, HGLRC).
class WglPixelFormatDriver final : public PixelFormatDriver {
public:
    uintptr_t deviceForWindow(uintptr_t window) override;
    int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) override;
    bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) override;
    bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) override;
    uintptr_t createContext(uintptr_t device) override;
    bool makeCurrent(uintptr_t device, uintptr_t context) override;
    void makeNoneCurrent() override;
    void deleteContext(uintptr_t context) override;
    void releaseDevice(uintptr_t window, uintptr_t device) override;
};

} // namespace vantolux
