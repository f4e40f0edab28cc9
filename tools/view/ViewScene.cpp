#include "view/ViewScene.h"

#include <exception>

#include "base/PackageError.h"
#include "io/MemoryInputStream.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "pack/ReadFiles.h"
#include "pack/SceneJson.h"
#include "pack/gltf/GltfCommand.h"
#include "pack/gltf/GltfFile.h"
#include "base/Files.h"
#include "scene/PackageValidation.h"
#include "settings/SettingsNode.h"

namespace vantolux::view {

namespace {

bool isSceneJson(const std::filesystem::path& file) {
    std::string extension = pathText(file.extension());
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".json";
}

// What vantolux-pack builds from the file, as package bytes. Throws with
// vantolux-pack's message.
std::vector<uint8_t> packFile(const std::string& file, const GltfOptionList& gltfOptions,
                              std::vector<std::string>& warnings) {
    pack::AuthoredScene scene;
    const std::filesystem::path path = utf8Path(file);
    if (pack::gltf::isGltfFile(path)) {
        pack::gltf::loadGltfScene(path, pack::gltfSceneOptions(gltfOptions), scene);
    } else {
        if (!gltfOptions.empty()) throw std::runtime_error(gltfOptions.front().first + " applies to glTF input only");
        pack::loadSceneFile(path, scene);
    }
    for (const std::string& warning : scene.warnings) warnings.push_back(file + ": warning: " + warning);
    return pack::packageBytes(scene);
}

std::vector<uint8_t> inflatePackage(const std::string& file) {
    PackageLocation location = openPackage(file);
    ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                               nullptr);
    std::vector<uint8_t> bytes(location.inflatedSize);
    const uint32_t got = stream.read(bytes.data(), uint32_t(bytes.size()));
    if (got != bytes.size()) throw PackageError("the package ends early", got);
    return bytes;
}

} // namespace

LoadedScene loadViewScene(const std::string& file, const GltfOptionList& gltfOptions) {
    LoadedScene loaded;
    pack::FileReadLog reads;
    // FILE is UTF-8 on every system (C:\Users\José\scene.json).
    const std::filesystem::path path = utf8Path(file);
    pack::noteFileRead(path);
    const bool packed = isSceneJson(path) || pack::gltf::isGltfFile(path);
    try {
        loaded.package = packed ? packFile(file, gltfOptions, loaded.warnings) : inflatePackage(file);
    } catch (const PackageError& e) {
        loaded.error = file + ": damaged package: " + e.what() + "\n";
    } catch (const std::exception& e) {
        loaded.error = file + ": " + e.what() + "\n";
    }
    loaded.files = reads.files();
    if (!loaded.error.empty()) return loaded;

    auto tables = std::make_unique<SceneTables>();
    try {
        MemoryInputStream stream(loaded.package);
        SettingsNode settings;
        loaded.layout = readPackage(stream, *tables, settings);
        std::string problems;
        for (const std::string& problem : validatePackage(*tables, loaded.layout)) problems += problem + "\n";
        if (!problems.empty()) {
            loaded.error = file + ": invalid package:\n" + problems;
            return loaded;
        }
    } catch (const PackageError& e) {
        loaded.error = file + ": damaged package: " + std::string(e.what()) + "\n";
        return loaded;
    } catch (const std::exception& e) {
        loaded.error = file + ": cannot read the package: " + std::string(e.what()) + "\n";
        return loaded;
    }
    buildRenderableModels(*tables);
    loaded.tables = std::move(tables);
    return loaded;
}

void readPackageSettings(const LoadedScene& loaded, SettingsNode& settings) {
    if (loaded.layout.settings >= loaded.package.size()) return;
    MemoryInputStream stream(std::span<const uint8_t>(loaded.package).subspan(size_t(loaded.layout.settings)));
    settings.read(stream);
}

} // namespace vantolux::view
