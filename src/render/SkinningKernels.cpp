#include "render/SkinningKernels.h"

#include <algorithm>
#include <limits>

namespace vantolux {

namespace {

// Weighted sum of the bones' moves of one vertex: the position and the
// normal (not yet normalised).
void skinVertex(const Vertex& in, const VertexWeights* record, const BoneSkin* skins, uint32_t skinCount,
                Float4& position, Float4& normal) {
    position = splat(0.0f);
    normal = splat(0.0f);
    if (!record) return;
    const Float4 x = splat(in.position.x), y = splat(in.position.y), z = splat(in.position.z);
    const Float4 a = splat(in.normal.x), b = splat(in.normal.y), c = splat(in.normal.z);
    for (int i = 0; i < 4; ++i) {
        // -1 (no influence) wraps to a large index and is skipped with the rest.
        const auto bone = uint32_t(record->bones[i]);
        if (bone >= skinCount) continue;
        const auto& k = skins[bone].columns;
        const Float4 w = splat(record->weights[i]);
        Float4 moved = k[0][0] * x + k[1][0] * y + k[2][0] * z + k[3][0];
        if (!skins[bone].affine) moved /= splat(moved[3]);
        position += w * moved;
        normal += w * (k[0][1] * a + k[1][1] * b + k[2][1] * c);
    }
}

} // namespace

Box skinSubMeshPortable(SubMesh& subMesh, size_t first, size_t last, const BoneSkin* skins, uint32_t skinCount) {
    const Vertex* in = subMesh.vertices.data();
    Vertex* out = subMesh.skinnedVertices.data();
    const VertexWeights* records = subMesh.weights.data();
    // A damaged package may have fewer weights than vertices; the rest
    // follow no bone.
    const size_t weighted = std::min(last, subMesh.weights.size());
    // The box grows from the registers; reading the stored vertex back would
    // wait on the stores just made.
    Float4 minimum = splat(std::numeric_limits<float>::infinity());
    Float4 maximum = -minimum;
    for (size_t j = first; j < last; ++j) {
        Float4 position, normal;
        skinVertex(in[j], j < weighted ? &records[j] : nullptr, skins, skinCount, position, normal);
        minimum = position < minimum ? position : minimum;
        maximum = position > maximum ? position : maximum;
        writeSkinned(in[j], position, normal, out[j]);
    }
    Box box;
    if (first != last) {
        box.minimum = Vec3(minimum[0], minimum[1], minimum[2]);
        box.maximum = Vec3(maximum[0], maximum[1], maximum[2]);
    }
    return box;
}

} // namespace vantolux
