// Feeds arbitrary command lines to the screen-saver switch parser, and the
// same bytes split at NUL into arguments to the Linux saver's argument parser
// and the window-id reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platforms/linux-desktop/SaverArguments.h"
#include "shell/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    parseCommandLine(line, 1);

    std::vector<std::string> arguments;
    std::string_view rest = line;
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    parseSaverArguments(arguments, nullptr, 1);
    parseSaverArguments(arguments, arguments.empty() ? nullptr : arguments.front().c_str(), 1);
    uintptr_t window = 0;
    for (const std::string& argument : arguments) parseWindowId(argument, window);
    return 0;
}
