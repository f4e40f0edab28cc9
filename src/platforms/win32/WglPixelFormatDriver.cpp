#include "platforms/win32/WglPixelFormatDriver.h"

#include <windows.h>

namespace vantolux {

namespace {

HDC asDevice(uintptr_t device) { return reinterpret_cast<HDC>(device); }

PIXELFORMATDESCRIPTOR toWin32(const PixelFormatDescriptor& from) {
    PIXELFORMATDESCRIPTOR to{};
    to.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    to.nVersion = from.version;
    to.dwFlags = from.flags;
    to.iPixelType = from.pixelType;
    to.cColorBits = from.colourBits;
    to.cAlphaBits = from.alphaBits;
    to.cDepthBits = from.depthBits;
    to.cStencilBits = from.stencilBits;
    to.iLayerType = from.layerType;
    return to;
}

PixelFormatDescriptor fromWin32(const PIXELFORMATDESCRIPTOR& from) {
    PixelFormatDescriptor to;
    to.size = from.nSize;
    to.version = from.nVersion;
    to.flags = from.dwFlags;
    to.pixelType = from.iPixelType;
    to.colourBits = from.cColorBits;
    to.alphaBits = from.cAlphaBits;
    to.depthBits = from.cDepthBits;
    to.stencilBits = from.cStencilBits;
    to.layerType = from.iLayerType;
    return to;
}

} // namespace

uintptr_t WglPixelFormatDriver::deviceForWindow(uintptr_t window) {
    return reinterpret_cast<uintptr_t>(GetDC(reinterpret_cast<HWND>(window)));
}

int WglPixelFormatDriver::choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) {
    const PIXELFORMATDESCRIPTOR pfd = toWin32(request);
    return ChoosePixelFormat(asDevice(device), &pfd);
}

bool WglPixelFormatDriver::describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) {
    PIXELFORMATDESCRIPTOR pfd{};
    if (DescribePixelFormat(asDevice(device), format, sizeof(pfd), &pfd) == 0) return false;
    described = fromWin32(pfd);
    return true;
}

bool WglPixelFormatDriver::setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) {
    const PIXELFORMATDESCRIPTOR pfd = toWin32(described);
    return SetPixelFormat(asDevice(device), format, &pfd) != FALSE;
}

uintptr_t WglPixelFormatDriver::createContext(uintptr_t device) {
    return reinterpret_cast<uintptr_t>(wglCreateContext(asDevice(device)));
}

bool WglPixelFormatDriver::makeCurrent(uintptr_t device, uintptr_t context) {
    return wglMakeCurrent(asDevice(device), reinterpret_cast<HGLRC>(context)) != FALSE;
}

void WglPixelFormatDriver::makeNoneCurrent() { wglMakeCurrent(nullptr, nullptr); }

void WglPixelFormatDriver::deleteContext(uintptr_t context) {
    if (context != 0) wglDeleteContext(reinterpret_cast<HGLRC>(context));
}

void WglPixelFormatDriver::releaseDevice(uintptr_t window, uintptr_t device) {
    if (device != 0) ReleaseDC(reinterpret_cast<HWND>(window), asDevice(device));
}

} // namespace vantolux
