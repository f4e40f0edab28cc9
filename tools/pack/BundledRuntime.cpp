#include "pack/BundledRuntime.h"

namespace vantolux::pack {

std::vector<std::filesystem::path> runtimeCandidates(const std::filesystem::path& toolFolder) {
    // The build passes the relative paths, so a changed install layout
    // changes them in one place. The shipped name comes first: on Windows
    // it is not a .scr, so Explorer offers no "Install" on the bare runtime.
    return {toolFolder / kShippedRuntimeName, (toolFolder / VANTOLUX_INSTALLED_RUNTIME).lexically_normal(),
            toolFolder / VANTOLUX_RUNTIME_NAME};
}

std::filesystem::path findRuntimeNear(const std::filesystem::path& toolFolder) {
    for (const std::filesystem::path& candidate : runtimeCandidates(toolFolder)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

} // namespace vantolux::pack
