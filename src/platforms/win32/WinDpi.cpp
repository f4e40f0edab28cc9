#include "platforms/win32/WinDpi.h"

#include <windows.h>

namespace vantolux {

namespace {

using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
using GetDpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiProc = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Proc> Proc systemProc(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (!module) module = LoadLibraryA(library);
    if (!module) return nullptr;
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr int kMonitorEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

} // namespace

uint32_t physicalPixels(uint32_t logical, uint32_t dpi) {
    if (dpi == 0) dpi = kLogicalDpi;
    return uint32_t((uint64_t(logical) * dpi + kLogicalDpi / 2) / kLogicalDpi);
}

uint32_t windowDpi(uintptr_t window) {
    const HWND handle = reinterpret_cast<HWND>(window);
    if (const auto forWindow = systemProc<GetDpiForWindowProc>("user32.dll", "GetDpiForWindow")) {
        const UINT dpi = forWindow(handle);
        if (dpi != 0) return dpi;
    }
    if (const auto forMonitor = systemProc<GetDpiForMonitorProc>("shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0, y = 0;
        const HMONITOR monitor = MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST);
        if (SUCCEEDED(forMonitor(monitor, kMonitorEffectiveDpi, &x, &y)) && x != 0) return x;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? uint32_t(dpi) : kLogicalDpi;
}

OuterSize outerSizeForClient(uint32_t width, uint32_t height, uint32_t style, uint32_t exStyle, uint32_t dpi) {
    RECT outer{0, 0, LONG(width), LONG(height)};
    const auto adjustForDpi =
        systemProc<AdjustWindowRectExForDpiProc>("user32.dll", "AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&outer, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {uint32_t(outer.right - outer.left), uint32_t(outer.bottom - outer.top)};
}

} // namespace vantolux
