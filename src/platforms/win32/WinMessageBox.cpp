#include "platforms/win32/WinMessageBox.h"

#include <windows.h>

#include "base/Utf16.h"

namespace vantolux {

// The texts are UTF-8 and may name the saver's own path: shown through the
// UTF-16 call, so no letter the ANSI code page lacks turns into '?'.
void WinMessageBox::show(const char* text, const char* caption) {
    MessageBoxW(nullptr, wide(text ? text : "").c_str(), wide(caption ? caption : "").c_str(), MB_OK);
}

} // namespace vantolux
