#include "platforms/win32/WinDpi.h"

#include <windows.h>

namespace vantolux {

namespace {

using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
using GetDpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiProc = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Loaded from the system folder only: a DLL of the same name beside the
// program (a download folder) must not be taken instead.
template <typename Proc> Proc systemProc(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (!module) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
    if (const auto forWindow = systemProc<GetDpiForWindowProc>(L"user32.dll", "GetDpiForWindow")) {
        const UINT dpi = forWindow(handle);
        if (dpi != 0) return dpi;
    }
    if (const auto forMonitor = systemProc<GetDpiForMonitorProc>(L"shcore.dll", "GetDpiForMonitor")) {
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
        systemProc<AdjustWindowRectExForDpiProc>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&outer, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {uint32_t(outer.right - outer.left), uint32_t(outer.bottom - outer.top)};
}

} // namespace vantolux
