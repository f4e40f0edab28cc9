#pragma once
// Loading what the view shows, on any thread: the file becomes a package the
// way vantolux-pack makes one (or is one already) and is read with the
// runtime's own reader into tables of its own, ready to be swapped in.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "scene/PackageReader.h"
#include "scene/SceneTables.h"

namespace vantolux::view {

struct LoadedScene {
    std::unique_ptr<SceneTables> tables;  // null when the file could not be shown
    std::vector<uint8_t> package;         // the inflated package
    PackageLayout layout;
    // Every file the load read or looked for, FILE first, also when it failed.
    std::vector<std::filesystem::path> files;
    // Empty when loaded; else what vantolux-pack (or the runtime, for a
    // package) says about it, one or more lines ending in a newline.
    std::string error;
    std::vector<std::string> warnings;  // "FILE: warning: ..." lines
    std::string file;                    // FILE as given
    // A glTF file's animations by name (an unnamed one by its index), and
    // the one --animation chose (empty: the default choice).
    std::vector<std::string> animations;
    std::string animation;
};

using GltfOptionList = std::vector<std::pair<std::string, std::string>>;

LoadedScene loadViewScene(const std::string& file, const GltfOptionList& gltfOptions);

// What the reload thread loads: FILE and its options, which the window
// changes (a file dropped onto it, the next animation) from its own thread.
class ViewLoad {
public:
    ViewLoad(std::string file, GltfOptionList gltfOptions);
    LoadedScene operator()() const;
    void setFile(const std::string& file);
    // Replaces any --animation with this one.
    void setAnimation(const std::string& animation);

private:
    mutable std::mutex mutex_;
    std::string file_;
    GltfOptionList gltfOptions_;
};

// Reads the package's settings block into `settings` (on top of what is there).
void readPackageSettings(const LoadedScene& loaded, SettingsNode& settings);

} // namespace vantolux::view
