#pragma once
// Loading what the view shows, on any thread: the file becomes a package the
// way vantolux-pack makes one (or is one already) and is read with the
// runtime's own reader into tables of its own, ready to be swapped in.
#include <cstdint>
#include <filesystem>
#include <memory>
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
};

using GltfOptionList = std::vector<std::pair<std::string, std::string>>;

LoadedScene loadViewScene(const std::string& file, const GltfOptionList& gltfOptions);

// Reads the package's settings block into `settings` (on top of what is there).
void readPackageSettings(const LoadedScene& loaded, SettingsNode& settings);

} // namespace vantolux::view
