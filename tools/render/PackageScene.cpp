/*
 * Fills the global scene tables and settings from a package file, then moves geometry and textures
 * in and out of OpenGL. loadPackage comes first, cacheScene and uncacheScene follow as a pair
 * while a context is current, and SceneCleanup empties the tables at the end.
 */
#include "render/PackageScene.h"

#include <exception>

#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux::render {

std::string loadPackage(const std::string& path, const PackageReadOptions& readOptions) {
    try {
        PackageLocation location = openPackage(path);
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                   location.inflatedSize, nullptr);
        const PackageLayout layout = readPackage(stream, settingsRoot(), readOptions);
        std::string problems;
        // Problems are gathered one per line. The tables are already filled by now, so a caller
        // that gets an error still has a scene to clear.
        for (const std::string& problem : validatePackage(scene(), layout)) problems += problem + "\n";
        if (!problems.empty()) return "invalid package:\n" + problems;
    } catch (const PackageError& e) {
        return std::string("damaged package: ") + e.what() + "\n";
    } catch (const std::exception& e) {
        return std::string("cannot read the package: ") + e.what() + "\n";
    }
    // Reached only when validation found no problem.
    buildRenderableModels();
    return {};
}

void cacheScene() {
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();
}

void uncacheScene() {
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
}

SceneCleanup::~SceneCleanup() { clearScene(); }

} // namespace vantolux::render
