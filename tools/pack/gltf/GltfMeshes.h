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

// How the vertices of one primitive are filled in besides their positions:
// which texture coordinate set the base colour texture reads, and the vertex
// colours, which drive the emission. Those are `weight` × the display value
// of `tint` (linear) times the vertex's COLOR_0 when `followsColour0`.
struct PrimitiveLook {
    int texCoord = 0;
    Vec3 tint{0.0f};
    float weight = 0.0f;
    bool followsColour0 = false;
};

// A primitive's COLOR_0: white without one; `varying` when its vertices
// differ, `value` then being their mean (linear).
struct VertexColourSummary {
    bool varying = false;
    Colour value{1.0f};
};
VertexColourSummary summariseColour0(AccessorReader& accessors, const tinygltf::Primitive& primitive,
                                     const std::string& path);

struct BuiltGeometry {
    std::unique_ptr<Geometry> geometry;
    bool vertexColours = false;  // some primitive's look has a weight
    bool closed = true;  // every edge borders two triangles: its shadow volume is closed
};

// The largest vertex and triangle count of one sub-mesh: vertices are
// addressed by u16 indices and shadow edges name triangles with u16.
constexpr size_t kMaxSubMeshVertices = 65535;
constexpr size_t kMaxSubMeshTriangles = 65535;

// One Geometry with one mesh frame covering `lastFrame`; one sub-mesh per
// triangle primitive (more where it is split), material slot = the
// primitive's index. `skin` is null for a mesh that is not skinned; `looks`
// has one entry per primitive.
BuiltGeometry buildGeometry(AccessorReader& accessors, int mesh, const SkinBinding* skin,
                            const std::vector<PrimitiveLook>& looks, uint32_t lastFrame,
                            std::vector<std::string>& warnings);

} // namespace vantolux::pack::gltf
