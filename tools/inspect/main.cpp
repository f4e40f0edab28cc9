// vantolux-inspect: reads a scene package as the runtime does and reports on it.
#include <iostream>

#include "inspect/Inspect.h"
#include "base/Log.h"

int main(int argc, char** argv) {
    // Standard output carries only the report: texture loading logs nothing.
    vantolux::Log::setConsole(nullptr);
    return vantolux::inspect::runInspect(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
