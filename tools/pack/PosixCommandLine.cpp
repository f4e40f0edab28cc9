// POSIX systems hand the arguments over as the bytes they were given.
#include "pack/CommandLine.h"

namespace vantolux::pack {

std::vector<std::string> commandLineArguments(int argc, char** argv, bool withProgram) {
    return std::vector<std::string>(argv + (argc > 0 && !withProgram ? 1 : 0), argv + argc);
}

} // namespace vantolux::pack
