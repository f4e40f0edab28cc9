#pragma once
#include <cstdint>
#include <string_view>

namespace vantolux {

enum class RunMode : uint32_t { Configure = 0, Preview = 1, FullScreen = 2, Test = 3, ChangePassword = 4 };

struct CommandLine {
    RunMode mode = RunMode::Configure;
    uintptr_t window = 0;  // 0 = none
};

// Reads the screen-saver switches from a whole process command line, program
// path first. `desktopWindow` stands in where a switch implies the desktop.
CommandLine parseCommandLine(std::string_view line, uintptr_t desktopWindow);

} // namespace vantolux
