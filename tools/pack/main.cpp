// vantolux-pack: turns a scene description (JSON) into a scene package.
#include <filesystem>
#include <iostream>

#include "base/Log.h"
#include "pack/BundledRuntime.h"
#include "pack/CommandLine.h"
#include "pack/PackCommand.h"
#include "pack/ToolConsole.h"
#include "pack/install/InstallFiles.h"

int main(int argc, char** argv) {
    using namespace vantolux::pack;
    // Standard output carries only what the tool itself prints.
    vantolux::Log::setConsole(nullptr);
    // The tool's own file: the runtime for an input alone lies beside it.
    const std::filesystem::path name = argc > 0 ? std::filesystem::path(argv[0]).filename() : "vantolux-pack";
    const std::string program = pathText(runningProgramFolder() / name);
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    return runReporting(
        systemToolConsole(), "vantolux-pack", ReportWhen::kAlways,
        [&](std::ostream& out, std::ostream& err) { return runPackFrom(arguments, out, err, program); }, std::cout,
        std::cerr);
}
