// vantolux-pack: turns a scene description (JSON) into a scene package.
#include <iostream>

#include "pack/CommandLine.h"
#include "pack/PackCommand.h"
#include "base/Log.h"

int main(int argc, char** argv) {
    // Standard output carries only what the tool itself prints.
    vantolux::Log::setConsole(nullptr);
    return vantolux::pack::runPack(vantolux::pack::commandLineArguments(argc, argv), std::cout, std::cerr);
}
