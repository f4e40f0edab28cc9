#pragma once
// A glTF document's scene as records of a package.
#include <cstdint>
#include <string>
#include <vector>

#include "pack/SceneJson.h"
#include "pack/gltf/Accessors.h"
#include "pack/gltf/GltfFile.h"

namespace vantolux::pack::gltf {

struct ImportOptions {
    uint32_t fps = 30;
    // Each "all", an index or a name. Empty: every animation together, but of
    // animations that drive a node in common only the first.
    std::vector<std::string> animations;
    int scene = -1;         // -1: the file's default scene
    Matrix transform{1.0f}; // put before the transforms of the scene's root nodes
    uint64_t maxDecodedBytes = kMaxDecodedBytes;
};

struct ImportSummary {
    uint32_t frameCount = 1;  // of the longest chosen animation at the given rate
    size_t cameras = 0;
    size_t lights = 0;
    Box bounds;               // world box of the drawn models over every frame
};

// The most frames an animation may be sampled into.
constexpr uint32_t kMaxImportFrames = 100000;

// Adds the records of one scene of the document to `out`, after the ones
// already there. Throws SceneJsonError naming the glTF JSON path of a mistake.
ImportSummary importGltf(const tinygltf::Model& model, const ImportOptions& options, AuthoredScene& out,
                         std::vector<std::string>& warnings);

} // namespace vantolux::pack::gltf
