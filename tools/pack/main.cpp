// vantolux-pack: turns a scene description (JSON) into a scene package.
#include <filesystem>
#include <iostream>

#include "pack/BundledRuntime.h"
#include "pack/CommandLine.h"
#include "pack/PackCommand.h"
#include "base/Log.h"

int main(int argc, char** argv) {
    // Standard output carries only what the tool itself prints.
    vantolux::Log::setConsole(nullptr);
    // The tool's own file: the runtime for an input alone lies beside it.
    const std::filesystem::path name = argc > 0 ? std::filesystem::path(argv[0]).filename() : "vantolux-pack";
    const std::filesystem::path program = vantolux::pack::runningProgramFolder() / name;
    return vantolux::pack::runPackFrom(vantolux::pack::commandLineArguments(argc, argv), std::cout, std::cerr,
                                       program.string());
}
