// The Windows build's installer: the per-user program data folder.
#include <windows.h>

#include <stdexcept>

#include "pack/install/Win32SaverInstaller.h"

namespace vantolux::pack {

std::unique_ptr<SaverInstaller> makeSaverInstaller() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        throw std::runtime_error("LOCALAPPDATA does not name a folder; cannot install");
    return std::make_unique<Win32SaverInstaller>(std::filesystem::path(buffer) / L"Vantolux" / L"Screen Savers");
}

} // namespace vantolux::pack
