#pragma once
// The command-line options of vantolux-pack that only glTF input takes.
#include <string>
#include <utility>
#include <vector>

#include "pack/gltf/GltfScene.h"

namespace vantolux::pack {

bool isGltfOption(const std::string& argument);

// Reads the options' values; throws std::runtime_error naming a bad one.
gltf::GltfSceneOptions gltfSceneOptions(const std::vector<std::pair<std::string, std::string>>& options);

} // namespace vantolux::pack
