// The running program's folder on Linux: the kernel's link to the executable.
#include <system_error>

#include "pack/BundledRuntime.h"

namespace vantolux::pack {

std::filesystem::path runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

} // namespace vantolux::pack
