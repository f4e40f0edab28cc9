#pragma once
// glTF materials to Material and texture records.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pack/SceneJson.h"
#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// What a Model needs to know of a material besides its index.
struct MaterialFacts {
    uint32_t index = 0;  // in the material table
    bool doubleSided = false;
    bool unlit = false;
};

// Makes the material records of a file on first use, each once.
class MaterialTable {
public:
    MaterialTable(const tinygltf::Model& model, AuthoredScene& out, uint32_t lastFrame)
        : model_(model), out_(out), lastFrame_(lastFrame) {}

    // `material` is a glTF material index or -1 for glTF's default material.
    MaterialFacts materialFor(int material, const std::string& path);

private:
    int32_t textureFor(int texture, bool blended, const std::string& path);
    int32_t plainTexture(bool blended);

    const tinygltf::Model& model_;
    AuthoredScene& out_;
    uint32_t lastFrame_;
    std::map<int, MaterialFacts> materials_;
    // One texture record per image and opacity: the opaque flag decides the
    // blended pass, and one image may serve blended and opaque materials.
    std::map<std::pair<int, bool>, int32_t> textures_;
};

} // namespace vantolux::pack::gltf
