/*
 * Turns one file into a LoadedScene in two stages: packFile or inflatePackage makes package bytes,
 * then the package reader fills fresh SceneTables from those bytes. An authored scene thus passes
 * the same reading and validation as a finished package. Failures caught at either stage end as
 * text in `error` with `tables` left null. ViewLoad holds the file and its options under a mutex,
 * so that one thread can change them while another loads.
 */
#include "view/ViewScene.h"

#include <cstdlib>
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
#include "view/GltfAnimations.h"

namespace vantolux::view {

namespace {

// The name of the animation an --animation INDEX|NAME chose.
std::string animationName(const std::string& chosen, const std::vector<std::string>& names) {
    // A whole number below the count is taken as an index before it is looked at as a name: with
    // three names, "2" gives the third, while "7" and "walk" come back unchanged.
    char* end = nullptr;
    const unsigned long index = std::strtoul(chosen.c_str(), &end, 10);
    if (!chosen.empty() && *end == '\0' && index < names.size()) return names[index];
    return chosen;
}

bool isSceneJson(const std::filesystem::path& file) {
    std::string extension = pathText(file.extension());
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".json";
}

// What vantolux-pack builds from the file, as package bytes. Throws with
// vantolux-pack's message.
std::vector<uint8_t> packFile(const std::string& file, const GltfOptionList& gltfOptions, LoadedScene& loaded) {
    std::vector<std::string>& warnings = loaded.warnings;
    pack::AuthoredScene scene;
    const std::filesystem::path path = utf8Path(file);
    if (pack::gltf::isGltfFile(path)) {
        const pack::gltf::GltfSceneOptions options = pack::gltfSceneOptions(gltfOptions);
        pack::gltf::loadGltfScene(path, options, scene);
        loaded.animations = gltfAnimationNames(path);
        // Without exactly one choice `animation` stays empty, which stands for the default.
        if (options.import.animations.size() == 1)
            loaded.animation = animationName(options.import.animations[0], loaded.animations);
    } else {
        // loadViewScene catches this and shows it as the load's error.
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
    // A short read would leave zeros at the end of `bytes`, so it is an error here rather than a
    // puzzle for the reader later.
    if (got != bytes.size()) throw PackageError("the package ends early", got);
    return bytes;
}

} // namespace

LoadedScene loadViewScene(const std::string& file, const GltfOptionList& gltfOptions) {
    LoadedScene loaded;
    loaded.file = file;
    // The log starts before the first read and is copied out after the catch blocks, so a failed
    // load still lists the files it touched. FILE is noted first to head the list.
    pack::FileReadLog reads;
    // FILE is UTF-8 on every system (C:\Users\José\scene.json).
    const std::filesystem::path path = utf8Path(file);
    pack::noteFileRead(path);
    const bool packed = isSceneJson(path) || pack::gltf::isGltfFile(path);
    try {
        loaded.package = packed ? packFile(file, gltfOptions, loaded) : inflatePackage(file);
    } catch (const PackageError& e) {
        loaded.error = file + ": damaged package: " + e.what() + "\n";
    } catch (const std::exception& e) {
        loaded.error = file + ": " + e.what() + "\n";
    }
    loaded.files = reads.files();
    if (!loaded.error.empty()) return loaded;

    // The tables stay local until they are read and validated; each early return below therefore
    // leaves `loaded.tables` null.
    auto tables = std::make_unique<SceneTables>();
    try {
        MemoryInputStream stream(loaded.package);
        SettingsNode settings;
        loaded.layout = readPackage(stream, *tables, settings);
        std::string problems;
        // All problems are gathered, one a line, before the load is given up.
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
    // Moves the pointer, not the tables, so the renderable list's pointers into them stay good.
    loaded.tables = std::move(tables);
    return loaded;
}

ViewLoad::ViewLoad(std::string file, GltfOptionList gltfOptions)
    : file_(std::move(file)), gltfOptions_(std::move(gltfOptions)) {}

// Copies the file and options under the lock and loads without it, so the window's thread never
// waits for a load. A change made meanwhile counts from the next call.
LoadedScene ViewLoad::operator()() const {
    std::string file;
    GltfOptionList options;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file = file_;
        options = gltfOptions_;
    }
    return loadViewScene(file, options);
}

// Drops the animation choice and keeps the other options for the new file.
void ViewLoad::setFile(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    // Animations are the old file's.
    std::erase_if(gltfOptions_, [](const auto& option) { return option.first == "--animation"; });
}

void ViewLoad::setAnimation(const std::string& animation) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing first leaves one --animation in the list; packFile needs exactly one to name what is
    // playing.
    std::erase_if(gltfOptions_, [](const auto& option) { return option.first == "--animation"; });
    gltfOptions_.emplace_back("--animation", animation);
}

void readPackageSettings(const LoadedScene& loaded, SettingsNode& settings) {
    // An offset at or past the package's end means there is nothing to read, and `settings` stays
    // as it was.
    if (loaded.layout.settings >= loaded.package.size()) return;
    MemoryInputStream stream(std::span<const uint8_t>(loaded.package).subspan(size_t(loaded.layout.settings)));
    settings.read(stream);
}

} // namespace vantolux::view
