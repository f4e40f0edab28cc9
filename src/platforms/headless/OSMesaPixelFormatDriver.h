#pragma once
#include <optional>

#include "seams/PixelFormatDriver.h"

namespace vantolux {

// Pixel formats and contexts for OffscreenWindows, rendered by OSMesa. It
// offers one format, what an RGBA context with 24-bit depth and 8-bit stencil
// really has, and reports it as an installable client driver.
class OSMesaPixelFormatDriver : public PixelFormatDriver {
public:
    static constexpr int kFormat = 1;

    uintptr_t deviceForWindow(uintptr_t window) override;
    int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) override;
    bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) override;
    bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) override;
    uintptr_t createContext(uintptr_t device) override;
    bool makeCurrent(uintptr_t device, uintptr_t context) override;
    void makeNoneCurrent() override;
    void deleteContext(uintptr_t context) override;
    void releaseDevice(uintptr_t window, uintptr_t device) override;

private:
    // Probed on the first describe; OSMesa's bits depend on nothing we ask.
    std::optional<PixelFormatDescriptor> offered_;
};

} // namespace vantolux
