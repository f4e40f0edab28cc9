#include "view/win32/WindowTitle.h"

#include <windows.h>

#include "base/Utf16.h"

namespace vantolux::view {

void setWindowTitle(uintptr_t window, const std::string& title) {
    // The window's class and procedure are ANSI: SetWindowTextW would hand
    // the text over in the code page and lose what lies outside it (a file
    // named in another script). The system's Unicode handling stores it whole.
    DefWindowProcW(reinterpret_cast<HWND>(window), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(wide(title).c_str()));
}

} // namespace vantolux::view
