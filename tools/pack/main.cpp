// vantolux-pack: turns a scene description (JSON) into a scene package.
#include <filesystem>
#include <iostream>

#include "base/Files.h"
#include "base/Log.h"
#include "pack/BundledRuntime.h"
#include "pack/CommandLine.h"
#include "pack/PackCommand.h"
#include "pack/ToolConsole.h"

int main(int argc, char** argv) {
    using namespace vantolux;
    using namespace vantolux::pack;
    // Standard output carries only what the tool itself prints.
    vantolux::Log::setConsole(nullptr);
    // The tool's own file: the runtime for an input alone lies beside it.
    // argv[0] is in the ANSI code page on Windows; the command line's first
    // argument is the same name as UTF-8.
    const std::vector<std::string> line = commandLineArguments(argc, argv, true);
    const std::filesystem::path name = line.empty() ? std::filesystem::path("vantolux-pack") : utf8Path(line[0]).filename();
    const std::string program = pathText(runningProgramFolder() / name);
    const std::vector<std::string> arguments(line.begin() + (line.empty() ? 0 : 1), line.end());
    return runReporting(
        systemToolConsole(), "vantolux-pack", ReportWhen::kAlways,
        [&](std::ostream& out, std::ostream& err) { return runPackFrom(arguments, out, err, program); }, std::cout,
        std::cerr);
}
