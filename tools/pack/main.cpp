// vantolux-pack: turns a scene description (JSON) into a scene package.
#include <filesystem>
#include <iostream>

#include "pack/PackCommand.h"
#include "base/Log.h"

int main(int argc, char** argv) {
    // Standard output carries only what the tool itself prints.
    vantolux::Log::setConsole(nullptr);
    // The tool's own file: the runtime for an input alone lies beside it. A
    // name found through PATH has no folder; the system then says where.
    std::filesystem::path program = argc > 0 ? argv[0] : "";
    std::error_code error;
    if (!program.has_parent_path() && std::filesystem::exists("/proc/self/exe", error))
        program = std::filesystem::read_symlink("/proc/self/exe", error);
    return vantolux::pack::runPackFrom(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                                       program.string());
}
