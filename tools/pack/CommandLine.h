#pragma once
// The tool's arguments as UTF-8, whatever the system's code page
// (PosixCommandLine.cpp, Win32CommandLine.cpp).
#include <string>
#include <vector>

namespace vantolux::pack {

// The arguments after the program's name, or with it first (`withProgram`).
std::vector<std::string> commandLineArguments(int argc, char** argv, bool withProgram = false);

} // namespace vantolux::pack
