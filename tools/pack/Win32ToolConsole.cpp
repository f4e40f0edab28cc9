// A console program started from Explorer gets a console of its own, which
// closes with it before anyone reads it; a program without standard handles
// has nowhere to write. Both say their words in a message box instead.
#include <windows.h>

#include "pack/ToolConsole.h"
#include "base/Utf16.h"

namespace vantolux::pack {

namespace {

ConsoleFacts consoleFacts() {
    ConsoleFacts facts;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    facts.hasErrorStream = err != nullptr && err != INVALID_HANDLE_VALUE;
    facts.errorIsConsole = facts.hasErrorStream && GetFileType(err) == FILE_TYPE_CHAR;
    DWORD processes[2];
    facts.consoleProcesses = GetConsoleProcessList(processes, 2);
    return facts;
}

void showMessage(const std::string& caption, const std::string& text, bool failed) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                MB_OK | MB_SETFOREGROUND | (failed ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace

ToolConsole systemToolConsole() {
    ToolConsole console;
    console.readsOutput = consoleReadsOutput(consoleFacts());
    if (!console.readsOutput) {
        // Its console window would stand empty behind the message box.
        FreeConsole();
        console.showMessage = showMessage;
    }
    return console;
}

} // namespace vantolux::pack
