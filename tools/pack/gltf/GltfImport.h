#pragma once
// A glTF document's scene as records of a package.
#include <cstdint>
#include <string>
#include <vector>

#include "pack/SceneJson.h"
#include "pack/gltf/GltfFile.h"

namespace vantolux::pack::gltf {

struct ImportOptions {
    uint32_t fps = 30;
    std::string animation;  // an index or a name; empty: the first animation
    int scene = -1;         // -1: the file's default scene
    Matrix transform{1.0f}; // put before the transforms of the scene's root nodes
};

struct ImportSummary {
    uint32_t frameCount = 1;  // of the chosen animation at the given rate
    size_t cameras = 0;
    size_t lights = 0;
    Box bounds;               // world box of the drawn models at frame 0
};

// The most frames an animation may be sampled into.
constexpr uint32_t kMaxImportFrames = 100000;

// Adds the records of one scene of the document to `out`, after the ones
// already there. Throws SceneJsonError naming the glTF JSON path of a mistake.
ImportSummary importGltf(const tinygltf::Model& model, const ImportOptions& options, AuthoredScene& out,
                         std::vector<std::string>& warnings);

} // namespace vantolux::pack::gltf
