#pragma once
// The tool's arguments as UTF-8, whatever the system's code page
// (PosixCommandLine.cpp, Win32CommandLine.cpp).
#include <string>
#include <vector>

namespace vantolux::pack {

std::vector<std::string> commandLineArguments(int argc, char** argv);

} // namespace vantolux::pack
