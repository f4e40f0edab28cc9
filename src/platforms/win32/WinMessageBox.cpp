#include "platforms/win32/WinMessageBox.h"

#include <windows.h>

namespace vantolux {

void WinMessageBox::show(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

} // namespace vantolux
