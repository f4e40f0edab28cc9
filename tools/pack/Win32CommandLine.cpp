// Windows hands `argv` over in the ANSI code page, which loses every
// character outside it (C:\Users\José): the arguments are read from the
// UTF-16 command line instead.
#include <windows.h>

#include <shellapi.h>

#include "pack/CommandLine.h"

namespace vantolux::pack {

namespace {

std::string utf8Of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(utf8Of(arguments[i]));
    LocalFree(arguments);
    return out;
}

} // namespace vantolux::pack
