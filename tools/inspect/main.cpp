// vantolux-inspect: reads a scene package as the runtime does and reports on it.
#include <iostream>

#include "base/Log.h"
#include "inspect/Inspect.h"
#include "pack/CommandLine.h"

int main(int argc, char** argv) {
    // Standard output carries only the report: texture loading logs nothing.
    vantolux::Log::setConsole(nullptr);
    // UTF-8 on every system: on Windows argv would be in the ANSI code page.
    return vantolux::inspect::runInspect(vantolux::pack::commandLineArguments(argc, argv), std::cout, std::cerr);
}
