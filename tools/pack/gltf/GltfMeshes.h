#pragma once
// glTF meshes to Geometry records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/gltf/Accessors.h"
#include "render/Geometry.h"

namespace vantolux::pack::gltf {

// The bones a skinned mesh's joints stand for: skin joint j → model index.
struct SkinBinding {
    std::vector<int32_t> jointModels;
    int32_t unweightedModel = -1;  // takes vertices whose weights are all zero
};

struct BuiltGeometry {
    std::unique_ptr<Geometry> geometry;
    bool vertexColours = false;
    bool closed = true;  // every edge borders two triangles: its shadow volume is closed
};

// The largest vertex and triangle count of one sub-mesh: vertices are
// addressed by u16 indices and shadow edges name triangles with u16.
constexpr size_t kMaxSubMeshVertices = 65535;
constexpr size_t kMaxSubMeshTriangles = 65535;

// One Geometry with one mesh frame covering `lastFrame`; one sub-mesh per
// triangle primitive (more where it is split), material slot = the
// primitive's index. `skin` is null for a mesh that is not skinned.
BuiltGeometry buildGeometry(AccessorReader& accessors, int mesh, const SkinBinding* skin, uint32_t lastFrame,
                            std::vector<std::string>& warnings);

} // namespace vantolux::pack::gltf
