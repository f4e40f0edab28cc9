#pragma once
// A pixel format as the context logic and the pixel-format drivers exchange
// it: plain data, so the seam needs nothing from the renderer.
#include <cstdint>

namespace vantolux {

// Mirrors the Win32 PIXELFORMATDESCRIPTOR fields the negotiation uses; the
// Windows driver converts, other drivers fill what their platform offers.
struct PixelFormatDescriptor {
    uint16_t size = 40;
    uint16_t version = 1;
    uint32_t flags = 0;
    uint8_t pixelType = 0;  // 0 = RGBA
    uint8_t colourBits = 0;
    uint8_t alphaBits = 0;
    uint8_t depthBits = 0;
    uint8_t stencilBits = 0;
    uint8_t layerType = 0;  // 0 = main plane
};

// PIXELFORMATDESCRIPTOR flag values, so the core can reason about formats
// without a platform header.
enum PixelFormatFlags : uint32_t {
    kPfdDoubleBuffer = 0x00000001,
    kPfdDrawToWindow = 0x00000004,
    kPfdSupportOpenGL = 0x00000020,
    kPfdGenericFormat = 0x00000040,
    kPfdGenericAccelerated = 0x00001000,
};

} // namespace vantolux
