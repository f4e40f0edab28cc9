#include "platforms/win32/WinWindowHost.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platforms/win32/WglLoader.h"
#include "platforms/win32/WinDpi.h"

namespace vantolux {

struct WinWindowHost::Paint {
    PAINTSTRUCT paint{};
};

namespace {

HWND asWindow(uintptr_t window) { return reinterpret_cast<HWND>(window); }

// WM_DPICHANGED, by number: older SDK headers lack it.
constexpr UINT kWmDpiChanged = 0x02E0;

LRESULT CALLBACK forwardingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* procedure = reinterpret_cast<WindowProcedure*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    // A captioned window moved to a monitor of another DPI takes the size
    // the system suggests, which keeps its logical size (the live view's);
    // a full-screen or child window keeps the size its owner gives it.
    if (message == kWmDpiChanged && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // Non-client messages of creation come before the procedure knows its
    // window; they get the system's handling.
    if (procedure == nullptr || message == WM_NCCREATE || message == WM_NCCALCSIZE)
        return DefWindowProcA(window, message, wParam, lParam);
    return procedure->windowHandler(reinterpret_cast<uintptr_t>(window), message, wParam, lParam);
}

// GUID_CONSOLE_DISPLAY_STATE, spelled out so no GUID library is needed.
const GUID kConsoleDisplayStateGuid = {0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};

// Its call, queued to this thread, is what ends the wait; the run loop then
// looks at every window's visibility.
void CALLBACK minimiseNotice(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

bool canBeSeen(HWND window) { return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT)); }

// dwmapi is looked up when first needed: a system without it still runs.
using DwmIsCompositionEnabledProc = HRESULT(WINAPI*)(BOOL*);
using DwmFlushProc = HRESULT(WINAPI*)();
using SwapIntervalProc = BOOL(WINAPI*)(int);

template <typename Proc> Proc dwmProc(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(HMODULE(library), name)));
}

uintptr_t createWindow(DWORD exStyle, DWORD style, int x, int y, uint32_t width, uint32_t height, uintptr_t parent,
                       WindowProcedure& procedure) {
    HWND window = CreateWindowExA(exStyle, WinWindowHost::kClassName, WinWindowHost::kClassName, style, x, y,
                                  int(width), int(height), asWindow(parent), nullptr, GetModuleHandleA(nullptr),
                                  &procedure);
    return reinterpret_cast<uintptr_t>(window);
}

} // namespace

WinWindowHost::WinWindowHost() = default;

WinWindowHost::~WinWindowHost() {
    if (dwmLibrary_) FreeLibrary(HMODULE(dwmLibrary_));
    if (minimiseHook_) UnhookWinEvent(HWINEVENTHOOK(minimiseHook_));
    for (const auto& [window, watched] : watched_)
        if (watched.powerNotification) UnregisterPowerSettingNotification(HPOWERNOTIFY(watched.powerNotification));
}

uintptr_t WinWindowHost::watch(uintptr_t window) {
    if (window == 0) return 0;
    if (!minimiseHook_)
        minimiseHook_ = SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND, nullptr, minimiseNotice, 0,
                                        0, WINEVENT_OUTOFCONTEXT);
    Watched& watched = watched_[window];
    // The window is told the display's current state at once, then each change.
    watched.powerNotification =
        RegisterPowerSettingNotification(asWindow(window), &kConsoleDisplayStateGuid, DEVICE_NOTIFY_WINDOW_HANDLE);
    // What the saver assumes of a new window: a preview born in a minimised
    // host is told it cannot be seen at the first look, not on its restore.
    watched.seen = true;
    return window;
}

void WinWindowHost::forgetWatched(uintptr_t window) {
    const auto found = watched_.find(window);
    if (found == watched_.end()) return;
    if (found->second.powerNotification)
        UnregisterPowerSettingNotification(HPOWERNOTIFY(found->second.powerNotification));
    watched_.erase(found);
}

bool WinWindowHost::checkVisibility() {
    bool told = false;
    std::vector<uintptr_t> gone;
    for (auto& [window, watched] : watched_) {
        // Destroyed with its parent, not through destroyWindow.
        if (!IsWindow(asWindow(window))) {
            gone.push_back(window);
            continue;
        }
        const bool seen = canBeSeen(asWindow(window));
        if (seen == watched.seen) continue;
        watched.seen = seen;
        told = true;
        SendMessageA(asWindow(window), WM_SHOWWINDOW, seen ? TRUE : FALSE, 0);
    }
    for (uintptr_t window : gone) forgetWatched(window);
    return told;
}

void WinWindowHost::registerWindowClass() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = forwardingProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    // Failing because the class already exists is fine.
    RegisterClassA(&windowClass);
}

void WinWindowHost::unregisterWindowClass() { UnregisterClassA(kClassName, GetModuleHandleA(nullptr)); }

uintptr_t WinWindowHost::createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                           WindowProcedure& procedure) {
    return watch(createWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height,
                              parent, procedure));
}

uintptr_t WinWindowHost::createTopLevelWindow(uint32_t width, uint32_t height, WindowProcedure& procedure) {
    // Made hidden where the system places it, then sized for the DPI of the
    // monitor it landed on, then shown: no flash at the unscaled size.
    const OuterSize unscaled = outerSizeForClient(width, height, WS_OVERLAPPEDWINDOW, 0, kLogicalDpi);
    const uintptr_t window =
        createWindow(0, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, unscaled.width, unscaled.height, 0, procedure);
    if (window == 0) return 0;
    const uint32_t dpi = windowDpi(window);
    const OuterSize outer =
        outerSizeForClient(physicalPixels(width, dpi), physicalPixels(height, dpi), WS_OVERLAPPEDWINDOW, 0, dpi);
    SetWindowPos(asWindow(window), nullptr, 0, 0, int(outer.width), int(outer.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(asWindow(window), SW_SHOW);
    return watch(window);
}

uintptr_t WinWindowHost::createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                                WindowProcedure& procedure) {
    // The virtual screen's corner is left of or above (0, 0) when a monitor
    // sits left of or above the primary.
    return watch(createWindow(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, GetSystemMetrics(SM_XVIRTUALSCREEN),
                              GetSystemMetrics(SM_YVIRTUALSCREEN), width, height, owner, procedure));
}

void WinWindowHost::resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) {
    // Sends WM_SIZE before it returns when the size changes.
    SetWindowPos(asWindow(window), HWND_TOPMOST, GetSystemMetrics(SM_XVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN), int(width), int(height), SWP_NOACTIVATE);
}

void WinWindowHost::destroyWindow(uintptr_t window) {
    forgetWatched(window);
    timers_.erase(window);
    displayPaced_.erase(window);
    DestroyWindow(asWindow(window));
}

intptr_t WinWindowHost::sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return SendMessageA(asWindow(window), message, wParam, lParam);
}

intptr_t WinWindowHost::defaultHandling(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcA(asWindow(window), message, wParam, lParam);
}

void WinWindowHost::startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) {
    SetTimer(asWindow(window), id, milliseconds, nullptr);
    timers_[window] = id;
}

bool WinWindowHost::paceSwapsByDisplay(uintptr_t window) {
    // From the system folder only, never a dwmapi.dll beside the saver.
    if (!dwmLibrary_) dwmLibrary_ = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    BOOL composing = FALSE;
    const auto isComposing = dwmProc<DwmIsCompositionEnabledProc>(dwmLibrary_, "DwmIsCompositionEnabled");
    if (!dwmFlush_) dwmFlush_ = reinterpret_cast<void*>(dwmProc<DwmFlushProc>(dwmLibrary_, "DwmFlush"));
    if (isComposing && SUCCEEDED(isComposing(&composing)) && composing && dwmFlush_) {
        displayPaced_[window] = DisplayWait::Compositor;
        return true;
    }
    // Without composition the swap itself waits for the vertical blank. The
    // window's context is current while it handles its creation.
    const auto setInterval = reinterpret_cast<SwapIntervalProc>(WglLoader().getProcAddress("wglSwapIntervalEXT"));
    if (wglGetCurrentContext() && setInterval && setInterval(1)) {
        displayPaced_[window] = DisplayWait::SwapInterval;
        return true;
    }
    return false;
}

void WinWindowHost::stopTimer(uintptr_t window, uint32_t id) {
    KillTimer(asWindow(window), id);
    timers_.erase(window);
}

void WinWindowHost::invalidate(uintptr_t window) { InvalidateRect(asWindow(window), nullptr, FALSE); }

void WinWindowHost::beginPaint(uintptr_t window) {
    auto paint = std::make_unique<Paint>();
    BeginPaint(asWindow(window), &paint->paint);
    paints_[window] = std::move(paint);
}

void WinWindowHost::swapBuffers(uintptr_t window) {
    const auto found = paints_.find(window);
    // CS_OWNDC: the window's own device context is the one the GL context uses.
    HDC device = found != paints_.end() ? found->second->paint.hdc : GetDC(asWindow(window));
    SwapBuffers(device);
    if (found == paints_.end()) ReleaseDC(asWindow(window), device);
    const auto paced = displayPaced_.find(window);
    if (paced == displayPaced_.end()) return;
    if (paced->second == DisplayWait::Compositor) {
        // Composition can be turned off while the saver runs (before Windows 8);
        // the flush then fails at once and the saver's pacer sees frames come
        // too fast.
        if (FAILED(reinterpret_cast<DwmFlushProc>(dwmFlush_)())) return;
    }
    displayWaited_ = true;
}

void WinWindowHost::endPaint(uintptr_t window) {
    const auto found = paints_.find(window);
    if (found == paints_.end()) return;
    EndPaint(asWindow(window), &found->second->paint);
    paints_.erase(found);
}

void WinWindowHost::showCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

ClientSize WinWindowHost::clientSize(uintptr_t window) {
    RECT rect{};
    if (!GetClientRect(asWindow(window), &rect)) return {};
    return {uint32_t(rect.right - rect.left), uint32_t(rect.bottom - rect.top)};
}

bool WinWindowHost::dispatchNextMessage(uint32_t& message, uintptr_t& wParam) {
    MSG msg{};
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    message = msg.message;
    wParam = msg.wParam;
    if (msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void WinWindowHost::idle(uint32_t milliseconds) {
    // A window that can be seen again must not sit out the long wait meant
    // for one that cannot: the loop asks the saver again first.
    if (checkVisibility()) return;
    // The swap's wait for the display was the frame's wait: the next frame
    // starts right after the refresh, with the most time to draw.
    if (displayWaited_) {
        displayWaited_ = false;
        tickTimers();
        return;
    }
    // Input, posted and sent messages end the wait at once; the frame timer
    // does not, as the saver asks to wake when its next frame is due.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT & ~QS_TIMER, MWMO_INPUTAVAILABLE);
    // The wait is precise (the clock runs the system timer at 1 ms), the
    // timer's ticks are not: a wait that ran out is the next frame's tick.
    if (woke == WAIT_TIMEOUT) tickTimers();
}

void WinWindowHost::tickTimers() {
    const std::vector<std::pair<uintptr_t, uint32_t>> ticking(timers_.begin(), timers_.end());
    for (const auto& [window, id] : ticking)
        if (IsWindow(asWindow(window))) SendMessageA(asWindow(window), WM_TIMER, id, 0);
}

void WinWindowHost::postQuit(int exitCode) { PostQuitMessage(exitCode); }

void WinWindowHost::setScreenSaverRunning(bool running) {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

} // namespace vantolux
