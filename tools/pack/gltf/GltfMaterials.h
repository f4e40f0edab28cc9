#pragma once
// glTF materials to Material and texture records.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pack/SceneJson.h"
#include "pack/gltf/Accessors.h"
#include "pack/gltf/GltfMeshes.h"
#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// What a Model and its mesh need to know of a material besides its index.
struct MaterialFacts {
    uint32_t index = 0;  // in the material table
    bool doubleSided = false;
    PrimitiveLook look;  // how the vertices of a primitive drawn with it are filled in
};

// Makes the material records of a file on first use, each once per COLOR_0
// it is used with (a uniform one is folded into the material's colour).
class MaterialTable {
public:
    // Images are decoded and baked within the budget of `memory`.
    MaterialTable(const tinygltf::Model& model, AuthoredScene& out, uint32_t lastFrame, std::vector<std::string>& warnings,
                  AccessorReader& memory)
        : model_(model), out_(out), lastFrame_(lastFrame), warnings_(warnings), memory_(memory) {}

    // `material` is a glTF material index or -1 for glTF's default material.
    MaterialFacts materialFor(int material, const VertexColourSummary& colour0, const std::string& path);

private:
    using ColourKey = std::array<float, 4>;
    int32_t textureFor(int texture, const Colour& factor, int alphaRule, float cutoff, const std::string& path);
    int32_t colourTexture(const Colour& colour);

    const tinygltf::Model& model_;
    AuthoredScene& out_;
    uint32_t lastFrame_;
    std::vector<std::string>& warnings_;
    AccessorReader& memory_;
    std::map<std::tuple<int, bool, ColourKey>, MaterialFacts> materials_;
    // One texture record per image, factor and alpha rule.
    std::map<std::tuple<int, ColourKey, int, float>, int32_t> textures_;
    std::map<ColourKey, int32_t> colourTextures_;
};

} // namespace vantolux::pack::gltf
