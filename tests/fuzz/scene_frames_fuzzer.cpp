// Loads arbitrary bytes as an inflated package and, when it reads and
// validates, draws a few frames of its theme headless (OSMesa): the renderer,
// skinning, shadow volumes and the theme's own work on hostile but valid
// data. The seeds hold one package per theme, so each theme is reached.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Log.h"
#include "base/PackageError.h"
#include "io/MemoryInputStream.h"
#include "render/OffscreenSession.h"
#include "render/PackageScene.h"
#include "render/ThemeFrames.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "themes/Theme.h"

namespace {

constexpr int kFrames = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    Log::setConsole(nullptr);
    // One context for the whole run: making one per input would dominate.
    static render::OffscreenSession session(64, 48);
    if (!session.hasContext()) return 0;

    render::SceneCleanup cleanup;
    render::ThemeRelease themeRelease;
    MemoryInputStream stream(std::span<const uint8_t>(data, size));
    // The package's settings go to a tree of their own, so that the program's
    // tree holds only the themes' defaults and does not grow run after run.
    SettingsNode packageSettings;
    PackageReadOptions options;
    options.readTheme = readTheme;
    try {
        const PackageLayout layout = readPackage(stream, packageSettings, options);
        if (!validatePackage(scene(), layout).empty()) return 0;
    } catch (const PackageError&) {
        return 0;
    }
    if (!currentTheme()) return 0;
    buildRenderableModels();
    render::cacheScene();
    {
        render::ThemeFrameDriver driver(*currentTheme(), render::kDefaultThemeStepMilliseconds);
        for (int frame = 0; frame < kFrames; ++frame) driver.drawFrame();
    }
    session.finishFrame();
    render::uncacheScene();
    return 0;
}
