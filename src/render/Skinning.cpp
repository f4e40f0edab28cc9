// Skinning of meshes whose vertices follow bones: every vertex is moved by up
// to four bone models, each with a weight, into the sub-mesh's skinned array.
#include "render/Skinning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "render/Model.h"
#include "render/SingularMatrix.h"
#include "scene/SceneTables.h"
#include "shell/Log.h"

namespace vantolux {

namespace {

// Four floats the compiler keeps in one vector register: the vertex loop
// works on whole matrix columns at a time.
using Float4 = float __attribute__((vector_size(16)));

// One bone's skin matrix S and normal matrix N for the current skinning.
struct BoneSkin {
    Float4 s[4];  // columns of S
    Float4 n[3];  // columns of N's upper-left 3 × 3 part, fourth lane 0
    bool affine;  // bottom row of S is (0, 0, 0, 1): the divide is by exactly 1
};

// Indexed by model-table index; its storage stays from one skinning to the
// next, so a steady frame allocates nothing.
std::vector<BoneSkin>& boneSkins() {
    static std::vector<BoneSkin> skins;
    return skins;
}

void listBones(Mesh& mesh) {
    const auto& models = scene().models;
    mesh.skinningBones.clear();
    for (const SubMesh& subMesh : mesh.subMeshes)
        for (const VertexWeights& record : subMesh.weights)
            for (int32_t bone : record.bones)
                if (bone >= 0 && size_t(bone) < models.size()) mesh.skinningBones.push_back(bone);
    std::sort(mesh.skinningBones.begin(), mesh.skinningBones.end());
    mesh.skinningBones.erase(std::unique(mesh.skinningBones.begin(), mesh.skinningBones.end()),
                             mesh.skinningBones.end());
    mesh.skinningBonesListed = true;
}

BoneSkin unpack(const Matrix& s, const Matrix& n) {
    BoneSkin skin{};
    for (int column = 0; column < 4; ++column)
        skin.s[column] = Float4{s[column][0], s[column][1], s[column][2], s[column][3]};
    for (int column = 0; column < 3; ++column) skin.n[column] = Float4{n[column][0], n[column][1], n[column][2], 0.0f};
    skin.affine = s[0][3] == 0.0f && s[1][3] == 0.0f && s[2][3] == 0.0f && s[3][3] == 1.0f;
    return skin;
}

// S = W⁻¹ × bone global × bone inverse bind × bind shape, N = (S⁻¹)ᵀ, for
// every bone the mesh names, before any vertex moves: a singular matrix then
// leaves the mesh exactly as last skinned.
void prepareBones(const Mesh& mesh, const Model& model) {
    if (mesh.skinningBones.empty()) return;
    auto& models = scene().models;
    std::vector<BoneSkin>& skins = boneSkins();
    if (skins.size() < models.size()) skins.resize(models.size());
    const Matrix worldInverse = inverseOf(model.worldMatrix);
    for (int32_t index : mesh.skinningBones) {
        if (!models[size_t(index)]) {
            skins[size_t(index)] = BoneSkin{{}, {}, true};  // a missing bone moves nothing
            continue;
        }
        const Model& bone = *models[size_t(index)];
        const Matrix s = worldInverse * bone.globalMatrix * bone.inverseBindMatrix * model.bindShapeMatrix;
        skins[size_t(index)] = unpack(s, glm::transpose(inverseOf(s)));
    }
}

Float4 splat(float value) { return Float4{value, value, value, value}; }

// normalise() on a column: the same result, with one vector division for all
// three components. A vertex without any bone keeps a zero normal, which
// stays zero.
Vec3 normaliseColumn(Float4 v) {
    const Float4 squares = v * v;
    const float lengthSquared = squares[0] + squares[1] + squares[2];
    if (lengthSquared <= std::numeric_limits<float>::min()) return Vec3(0.0f);
    const Float4 unit = v / splat(std::sqrt(lengthSquared));
    return Vec3(unit[0], unit[1], unit[2]);
}

// Weighted sum of the bones' moves of one vertex; the weights are used as
// stored, not normalised.
void skinVertex(const Vertex& in, const VertexWeights* record, const BoneSkin* skins, uint32_t skinCount, Vertex& out) {
    out = in;  // colour and texture coordinate carry over
    Float4 position = splat(0.0f);
    Float4 normal = splat(0.0f);
    if (record) {
        const Float4 x = splat(in.position.x), y = splat(in.position.y), z = splat(in.position.z);
        const Float4 a = splat(in.normal.x), b = splat(in.normal.y), c = splat(in.normal.z);
        for (int i = 0; i < 4; ++i) {
            // -1 (no influence) wraps to a large index and is skipped with the rest.
            const auto bone = uint32_t(record->bones[i]);
            if (bone >= skinCount) continue;
            const BoneSkin& k = skins[bone];
            const Float4 w = splat(record->weights[i]);
            Float4 moved = k.s[0] * x + k.s[1] * y + k.s[2] * z + k.s[3];
            if (!k.affine) moved /= splat(moved[3]);
            position += w * moved;
            normal += w * (k.n[0] * a + k.n[1] * b + k.n[2] * c);
        }
    }
    out.position = Vec3(position[0], position[1], position[2]);
    out.normal = normaliseColumn(normal);
}

} // namespace

void skinVertices(Mesh& mesh, Model& model) {
    const size_t modelCount = scene().models.size();
    if (!mesh.skinningBonesListed) listBones(mesh);
    prepareBones(mesh, model);
    const std::vector<BoneSkin>& skins = boneSkins();
    const auto skinCount = uint32_t(std::min(skins.size(), modelCount));

    mesh.boundingBox = Box{};
    for (SubMesh& subMesh : mesh.subMeshes) {
        const size_t count = subMesh.vertices.size();
        subMesh.skinnedVertices.resize(count);
        Box box;
        const Vertex* in = subMesh.vertices.data();
        Vertex* out = subMesh.skinnedVertices.data();
        const VertexWeights* records = subMesh.weights.data();
        // A damaged package may have fewer weights than vertices; the rest
        // follow no bone.
        const size_t weighted = std::min(count, subMesh.weights.size());
        for (size_t j = 0; j < count; ++j) {
            skinVertex(in[j], j < weighted ? &records[j] : nullptr, skins.data(), skinCount, out[j]);
            box.include(out[j].position);
        }
        subMesh.boundingBox = box;
        mesh.boundingBox.minimum = glm::min(mesh.boundingBox.minimum, box.minimum);
        mesh.boundingBox.maximum = glm::max(mesh.boundingBox.maximum, box.maximum);
    }
    mesh.computeFaceNormals();
}

void Mesh::skin(Model& model) {
    const uint32_t frame = scene().sceneFrame;
    if (frame == lastSkinnedFrame) return;
    try {
        skinVertices(*this, model);
        lastSkinnedFrame = frame;
    } catch (const SingularMatrix& error) {
        // Nothing moved: the mesh shows its last skinning (or its static
        // vertices before the first) and is tried again next frame.
        if (firstSingularInFrame(this, frame))
            Log::message("Mesh::skin() - Error %s, the mesh keeps its last skinned vertices", error.what());
    }
}

} // namespace vantolux
