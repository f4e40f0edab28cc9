// The Linux build's installer, with its folders from the environment.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "pack/install/PosixSaverInstaller.h"

namespace vantolux::pack {

std::unique_ptr<SaverInstaller> makeSaverInstaller() {
    // Without an absolute HOME there is no sure place to install to, so this throws instead of
    // using the working directory.
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') throw std::runtime_error("HOME does not name a folder; cannot install");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    const std::filesystem::path data = dataHome && dataHome[0] == '/' ? std::filesystem::path(dataHome)
                                                                      : std::filesystem::path(home) / ".local" / "share";
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    // Either variable is enough to count as Wayland; an empty WAYLAND_DISPLAY counts as unset.
    const bool wayland = (waylandDisplay && *waylandDisplay) || (sessionType && std::string(sessionType) == "wayland");
    // Normalising removes "." and ".." by text alone, without touching the disk, which suits the
    // installer's plain comparisons of paths.
    return std::make_unique<PosixSaverInstaller>(std::filesystem::path(home).lexically_normal(), data.lexically_normal(),
                                                 wayland);
}

} // namespace vantolux::pack
