// The running program's folder on Windows: the module file of the process.
#include <windows.h>

#include <iterator>

#include "pack/BundledRuntime.h"

namespace vantolux::pack {

std::filesystem::path runningProgramFolder() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer)) return {};
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

} // namespace vantolux::pack
