/*
 * Switches a window between its captioned form and its monitor's full area, and takes the first
 * file from a shell drop. The saved style and placement are one set for the whole process, so they
 * serve a single window.
 */
#include "view/win32/WindowActions.h"

#include <windows.h>
#include <shellapi.h>

#include "base/Utf16.h"

namespace vantolux::view {

namespace {
// The captioned window's style and place, to go back to.
WINDOWPLACEMENT captioned{};
LONG_PTR captionedStyle = 0;
} // namespace

void toggleFullScreen(uintptr_t handle) {
    const HWND window = reinterpret_cast<HWND>(handle);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // The style itself tells which way to switch; no separate flag is kept.
    if (style & WS_OVERLAPPEDWINDOW) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        captioned.length = sizeof captioned;
        // Both must succeed before the style changes, so a failure leaves the window as it was.
        if (!GetWindowPlacement(window, &captioned) ||
            !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        captionedStyle = style;
        SetWindowLongPtrW(window, GWL_STYLE, style & ~LONG_PTR(WS_OVERLAPPEDWINDOW));
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, captionedStyle ? captionedStyle : style | WS_OVERLAPPEDWINDOW);
        SetWindowPlacement(window, &captioned);
        // Moves and sizes nothing: SWP_FRAMECHANGED makes the system apply the new style to the
        // frame.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
}

void acceptDroppedFiles(uintptr_t window) { DragAcceptFiles(reinterpret_cast<HWND>(window), TRUE); }

std::string droppedFile(uintptr_t handle) {
    const HDROP drop = reinterpret_cast<HDROP>(handle);
    std::string file;
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    // The length excludes the terminator, hence the one extra character below, cut off again by
    // resize.
    if (length > 0 && length < 32768) {
        std::wstring name(length + 1, L'\0');
        if (DragQueryFileW(drop, 0, name.data(), length + 1) == length) {
            name.resize(length);
            file = utf8(name);
        }
    }
    // Frees the drop on every path, so the handle must not be used after this call.
    DragFinish(drop);
    return file;
}

} // namespace vantolux::view
