// The headless side of the idle-cpu ratio: plays a saver's theme offscreen at
// the given size back to back and prints the CPU seconds its frames took.
// Usage: idle_cpu_frames SAVER WIDTH HEIGHT FRAMES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProcessCpu.h"
#include "render/OffscreenSession.h"
#include "render/PackageScene.h"
#include "render/ThemeFrames.h"
#include "base/Log.h"
#include "themes/Theme.h"

namespace {

// One frame of a 60 Hz display.
constexpr uint32_t kStepMilliseconds = 17;

} // namespace

int main(int argc, char** argv) {
    using namespace vantolux;
    if (argc != 5) {
        std::fprintf(stderr, "usage: idle_cpu_frames SAVER WIDTH HEIGHT FRAMES\n");
        return 2;
    }
    const auto width = uint32_t(std::strtoul(argv[2], nullptr, 10));
    const auto height = uint32_t(std::strtoul(argv[3], nullptr, 10));
    const unsigned long frames = std::strtoul(argv[4], nullptr, 10);

    // Standard output carries the result alone.
    Log::setConsole(nullptr);
    render::SceneCleanup cleanup;
    render::ThemeRelease themeRelease;
    PackageReadOptions readOptions;
    readOptions.readTheme = readTheme;
    const std::string problem = render::loadPackage(argv[1], readOptions);
    if (!problem.empty() || !currentTheme()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], problem.empty() ? "no theme" : problem.c_str());
        return 1;
    }
    render::OffscreenSession session(width, height);
    if (!session.hasContext()) {
        std::fprintf(stderr, "no offscreen OpenGL context\n");
        return 1;
    }
    render::cacheScene();
    double spent = 0;
    {
        render::ThemeFrameDriver driver(*currentTheme(), kStepMilliseconds);
        for (unsigned i = 0; i < bench::kIdleCpuWarmUpFrames; ++i) {
            driver.drawFrame();
            session.finishFrame();
        }
        const double start = bench::processCpuSeconds();
        for (unsigned long i = 0; i < frames; ++i) {
            driver.drawFrame();
            // A shown frame is a finished one.
            session.finishFrame();
        }
        spent = bench::processCpuSeconds() - start;
    }
    render::uncacheScene();
    std::printf("%lu %.6f\n", frames, spent);
    return 0;
}
