// The Linux build's installer, with its folders from the environment.
#include <cstdlib>
#include <stdexcept>

#include "pack/install/PosixSaverInstaller.h"

namespace vantolux::pack {

std::unique_ptr<SaverInstaller> makeSaverInstaller() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') throw std::runtime_error("HOME does not name a folder; cannot install");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    const std::filesystem::path data = dataHome && dataHome[0] == '/' ? std::filesystem::path(dataHome)
                                                                      : std::filesystem::path(home) / ".local" / "share";
    return std::make_unique<PosixSaverInstaller>(std::filesystem::path(home).lexically_normal(), data.lexically_normal());
}

} // namespace vantolux::pack
