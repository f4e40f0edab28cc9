// A console program started from Explorer gets a console of its own, which
// closes with it before anyone reads it; a program without standard handles
// has nowhere to write. Both say their words in a message box instead.
#include <windows.h>

#include "pack/ToolConsole.h"

namespace vantolux::pack {

namespace {

std::wstring wideOf(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

bool consoleReadsOutput() {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
    // Redirected to a file, a pipe or a device: someone asked for it there.
    if (GetFileType(err) != FILE_TYPE_CHAR || GetConsoleWindow() == nullptr) return true;
    // A console this process has to itself was made for it at the start.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) != 1;
}

void showMessage(const std::string& caption, const std::string& text, bool failed) {
    MessageBoxW(nullptr, wideOf(text).c_str(), wideOf(caption).c_str(),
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
