#pragma once
// The vertex loops of skinning: a portable one for any bones, and the fastest
// one this processor runs for bones whose skin matrices are all affine.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "render/Mesh.h"

namespace vantolux {

// Four floats the compiler keeps in one vector register: the loops work on
// whole matrix columns at a time.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 splat(float value) { return Float4{value, value, value, value}; }

// One bone's skin matrix S and normal matrix N for the current skinning.
// Column c of both sits in 32 contiguous bytes, S's then N's, so a loop with
// eight-float registers moves a position and a normal in one go.
struct alignas(32) BoneSkin {
    Float4 columns[4][2];  // [c][0]: column c of S; [c][1]: column c of N's upper-left 3 × 3, lane 3 and column 3 zero
    bool affine;           // bottom row of S is (0, 0, 0, 1): the divide is by exactly 1
};

// normalise() on a column: the same result, with one vector division for all
// three components. A vertex without any bone keeps a zero normal, which
// stays zero.
inline Vec3 normaliseColumn(Float4 v) {
    const Float4 squares = v * v;
    const float lengthSquared = squares[0] + squares[1] + squares[2];
    if (lengthSquared <= std::numeric_limits<float>::min()) return Vec3(0.0f);
    const Float4 unit = v / splat(std::sqrt(lengthSquared));
    return Vec3(unit[0], unit[1], unit[2]);
}

// Stores one skinned vertex: its position and normal (lanes 0 to 2) and the
// static vertex's colour and texture coordinate, field by field.
inline void writeSkinned(const Vertex& in, Float4 position, Float4 normal, Vertex& out) {
    out.position = Vec3(position[0], position[1], position[2]);
    out.normal = normaliseColumn(normal);
    std::memcpy(out.colour, in.colour, sizeof out.colour);
    out.texCoord[0] = in.texCoord[0];
    out.texCoord[1] = in.texCoord[1];
}

// Skins vertices [first, last) of `subMesh` into its skinned array (already
// as long as its vertex array) by the bones in `skins` (indexed by
// model-table index, `skinCount` of them) and returns their bounding box.
// Weights are used as stored, not normalised; colour and texture coordinates
// carry over.
using SkinKernel = Box (*)(SubMesh& subMesh, size_t first, size_t last, const BoneSkin* skins, uint32_t skinCount);

Box skinSubMeshPortable(SubMesh& subMesh, size_t first, size_t last, const BoneSkin* skins, uint32_t skinCount);

// The fastest kernel for bones that are all affine.
SkinKernel affineSkinKernel();

// Sets the face normals of triangles [first, last) of `subMesh` from
// `source`, exactly as Mesh::computeFaceNormals does. Null where the
// processor has nothing faster than that loop.
using FaceNormalKernel = void (*)(SubMesh& subMesh, const std::vector<Vertex>& source, size_t first, size_t last);
FaceNormalKernel fastFaceNormalKernel();

} // namespace vantolux
