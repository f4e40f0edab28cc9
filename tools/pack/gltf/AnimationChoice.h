#pragma once
// Which of a glTF file's animations an import plays.
#include <string>
#include <vector>

#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// The animations to play together, in order. `wanted` holds "all", indices
// and names (an unknown one throws SceneJsonError); empty: every animation,
// but of animations that drive a node in common (clips of one character)
// only the first, each one left out with a warning. `inScene` marks the
// nodes of the imported scene.
std::vector<size_t> chooseAnimations(const tinygltf::Model& model, const std::vector<bool>& inScene,
                                     const std::vector<std::string>& wanted, std::vector<std::string>& warnings);

} // namespace vantolux::pack::gltf
