// A console program started from Explorer gets a console of its own, which
// closes with it before anyone reads it; a program without standard handles
// has nowhere to write. Both say their words in a message box instead.
#include <windows.h>

#include "pack/ToolConsole.h"
#include "base/Utf16.h"

namespace vantolux::pack {

namespace {

bool consoleReadsOutput() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
    // Redirected to a file, a pipe or a device: someone asked for it there.
    const HWND window = GetConsoleWindow();
    if (GetFileType(err) != FILE_TYPE_CHAR || window == nullptr || !IsWindowVisible(window)) return true;
    // A console window this process has to itself was made for it at the start.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) != 1;
}

void showMessage(const std::string& caption, const std::string& text, bool failed) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                MB_OK | MB_SETFOREGROUND | (failed ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace

ToolConsole systemToolConsole() {
    ToolConsole console;
    console.readsOutput = consoleReadsOutput();
    if (!console.readsOutput) {
        // Its console window would stand empty behind the message box.
        FreeConsole();
        console.showMessage = showMessage;
    }
    return console;
}

} // namespace vantolux::pack
