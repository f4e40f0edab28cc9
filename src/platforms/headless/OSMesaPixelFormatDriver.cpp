#include "platforms/headless/OSMesaPixelFormatDriver.h"

#include <GL/osmesa.h>

#include "platforms/headless/OffscreenWindow.h"

namespace vantolux {
namespace {

constexpr GLint kDepthBits = 24;
constexpr GLint kStencilBits = 8;

OSMesaContext createOSMesaContext() {
    return OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, kStencilBits, 0, nullptr);
}

// Makes `context` current on the window's buffer, top row first so the
// buffer reads like a screen.
bool bind(OSMesaContext context, OffscreenWindow& window) {
    if (!OSMesaMakeCurrent(context, window.buffer(), GL_UNSIGNED_BYTE, GLsizei(window.width()),
                           GLsizei(window.height())))
        return false;
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return true;
}

// The bits an OSMesa context really gets, read once from a throwaway context
// on a one-pixel buffer. Whatever context was current is made current again.
PixelFormatDescriptor probeFormat() {
    PixelFormatDescriptor format;
    format.flags = kPfdDrawToWindow | kPfdSupportOpenGL;

    OSMesaContext previous = OSMesaGetCurrentContext();
    GLint previousWidth = 0, previousHeight = 0, previousFormat = 0;
    void* previousBuffer = nullptr;
    if (previous) OSMesaGetColorBuffer(previous, &previousWidth, &previousHeight, &previousFormat, &previousBuffer);

    OSMesaContext probe = createOSMesaContext();
    uint8_t pixel[4] = {};
    if (probe && OSMesaMakeCurrent(probe, pixel, GL_UNSIGNED_BYTE, 1, 1)) {
        GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
        glGetIntegerv(GL_RED_BITS, &red);
        glGetIntegerv(GL_GREEN_BITS, &green);
        glGetIntegerv(GL_BLUE_BITS, &blue);
        glGetIntegerv(GL_ALPHA_BITS, &alpha);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        // Colour bits count alpha too, as the 32-bit request does.
        format.colourBits = uint8_t(red + green + blue + alpha);
        format.alphaBits = uint8_t(alpha);
        format.depthBits = uint8_t(depth);
        format.stencilBits = uint8_t(stencil);
    }
    if (previous)
        OSMesaMakeCurrent(previous, previousBuffer, GL_UNSIGNED_BYTE, previousWidth, previousHeight);
    else
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    if (probe) OSMesaDestroyContext(probe);
    return format;
}

OffscreenWindow* windowOf(uintptr_t device) { return OffscreenWindow::fromHandle(device); }

} // namespace

// The device of an offscreen window is the window itself.
uintptr_t OSMesaPixelFormatDriver::deviceForWindow(uintptr_t window) {
    return windowOf(window) ? window : 0;
}

int OSMesaPixelFormatDriver::choosePixelFormat(uintptr_t device, const PixelFormatDescriptor&) {
    return windowOf(device) ? kFormat : 0;
}

bool OSMesaPixelFormatDriver::describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) {
    if (!windowOf(device) || format != kFormat) return false;
    if (!offered_) offered_ = probeFormat();
    described = *offered_;
    return described.colourBits != 0;
}

bool OSMesaPixelFormatDriver::setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor&) {
    OffscreenWindow* window = windowOf(device);
    return window && format == kFormat && window->setPixelFormat(format);
}

uintptr_t OSMesaPixelFormatDriver::createContext(uintptr_t device) {
    OffscreenWindow* window = windowOf(device);
    if (!window || window->pixelFormat() != kFormat) return 0;
    return reinterpret_cast<uintptr_t>(createOSMesaContext());
}

bool OSMesaPixelFormatDriver::makeCurrent(uintptr_t device, uintptr_t context) {
    OffscreenWindow* window = windowOf(device);
    return window && context && bind(reinterpret_cast<OSMesaContext>(context), *window);
}

void OSMesaPixelFormatDriver::makeNoneCurrent() { OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0); }

void OSMesaPixelFormatDriver::deleteContext(uintptr_t context) {
    if (context) OSMesaDestroyContext(reinterpret_cast<OSMesaContext>(context));
}

// An offscreen window's device is the window itself: nothing to give back.
void OSMesaPixelFormatDriver::releaseDevice(uintptr_t, uintptr_t) {}

} // namespace vantolux
