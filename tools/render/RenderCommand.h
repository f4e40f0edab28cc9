#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vantolux::render {

enum ExitStatus : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct FrameRange {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t step = 1;
};

struct RenderOptions {
    std::string package;  // any file that ends with a package container
    std::string outputDirectory;
    uint32_t width = 320;
    uint32_t height = 240;
    std::optional<FrameRange> frames;  // none: every frame of the playback block
    std::optional<int32_t> camera;
    std::vector<std::pair<std::string, int32_t>> settings;  // written after the package's own
    bool help = false;
    // --theme: the package's theme draws the frames instead, as the screen
    // saver would, with `themeFrames` frames (--frames N) and the clock moving
    // `stepMilliseconds` (--step-ms) before each.
    bool theme = false;
    std::optional<uint32_t> themeFrames;
    std::optional<uint32_t> stepMilliseconds;
};

extern const char* const kRenderUsage;

// Returns the options, or nothing with `error` set for a usage error.
std::optional<RenderOptions> parseRenderArguments(const std::vector<std::string>& arguments, std::string& error);

// The frames to draw: the requested range, or all of a playback of
// `frameCount` frames when none was asked for.
FrameRange framesToRender(const RenderOptions& options, uint32_t frameCount);

// "DIR/frame-NNNNN.png" with the scene frame in five digits.
std::string frameFileName(const std::string& directory, uint32_t frame);

// The whole tool: loads the package, renders the frames offscreen and writes
// them as PNG files. Log lines go to standard output, errors to `err`.
int runRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace vantolux::render
