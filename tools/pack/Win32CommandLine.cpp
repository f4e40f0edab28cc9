// Windows hands `argv` over in the ANSI code page, which loses every
// character outside it (C:\Users\José): the arguments are read from the
// UTF-16 command line instead.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "base/Utf16.h"
#include "pack/CommandLine.h"

namespace vantolux::pack {

std::vector<std::string> commandLineArguments(int argc, char** argv, bool withProgram) {
    const int first = withProgram ? 0 : 1;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::vector<std::string>(argv + std::min(argc, first), argv + argc);
    std::vector<std::string> out;
    for (int i = first; i < count; ++i) out.push_back(utf8(arguments[i]));
    LocalFree(arguments);
    return out;
}

} // namespace vantolux::pack
