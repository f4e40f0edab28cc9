#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantolux::view {

enum ExitStatus : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct ViewOptions {
    std::string file;  // scene JSON, glTF, package or finished saver
    uint32_t width = 800;
    uint32_t height = 600;
    std::optional<int32_t> camera;
    bool theme = false;  // the package's theme plays instead of the scene's animation
    std::optional<uint32_t> frame;  // start paused at this frame
    std::vector<std::pair<std::string, int32_t>> settings;  // written after the package's own
    std::vector<std::pair<std::string, std::string>> gltfOptions;  // vantolux-pack's glTF options
    bool help = false;
};

extern const char* const kViewUsage;

// Returns the options, or nothing with `error` set for a usage error.
std::optional<ViewOptions> parseViewArguments(const std::vector<std::string>& arguments, std::string& error);

} // namespace vantolux::view
