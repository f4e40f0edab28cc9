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

// One bone's skin matrix S and normal matrix N for the current skinning,
// as four-float columns, so the vertex loop works on whole columns.
struct alignas(16) BoneSkin {
    float s[4][4];  // columns of S
    float n[3][4];  // columns of N's upper-left 3 × 3 part, padded
    bool affine;    // bottom row of S is (0, 0, 0, 1): the divide is by exactly 1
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
        for (int row = 0; row < 4; ++row) skin.s[column][row] = s[column][row];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) skin.n[column][row] = n[column][row];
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

// normalise() on a four-float column: the same result, with one vector
// division for all three components. A vertex without any bone keeps a zero
// normal, which stays zero.
Vec3 normaliseColumn(float (&v)[4]) {
    const float lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (lengthSquared <= std::numeric_limits<float>::min()) return Vec3(0.0f);
    const float length = std::sqrt(lengthSquared);
    alignas(16) float unit[4];
    for (int r = 0; r < 4; ++r) unit[r] = v[r] / length;
    return Vec3(unit[0], unit[1], unit[2]);
}

// Weighted sum of the bones' moves of one vertex; the weights are used as
// stored, not normalised. Written as whole four-float columns so the
// compiler can keep each in one vector register.
void skinVertex(const Vertex& in, const VertexWeights* record, const BoneSkin* skins, size_t skinCount, Vertex& out) {
    out = in;  // colour and texture coordinate carry over
    alignas(16) float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float normal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (record) {
        const float x = in.position.x, y = in.position.y, z = in.position.z;
        const float a = in.normal.x, b = in.normal.y, c = in.normal.z;
        for (int i = 0; i < 4; ++i) {
            const int32_t bone = record->bones[i];
            if (bone < 0 || size_t(bone) >= skinCount) continue;
            const BoneSkin& k = skins[bone];
            const float w = record->weights[i];
            alignas(16) float moved[4];
            for (int r = 0; r < 4; ++r) moved[r] = k.s[0][r] * x + k.s[1][r] * y + k.s[2][r] * z + k.s[3][r];
            if (!k.affine)
                for (int r = 0; r < 3; ++r) moved[r] /= moved[3];
            alignas(16) float turned[4];
            for (int r = 0; r < 4; ++r) turned[r] = k.n[0][r] * a + k.n[1][r] * b + k.n[2][r] * c;
            for (int r = 0; r < 4; ++r) {
                position[r] += w * moved[r];
                normal[r] += w * turned[r];
            }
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
    const size_t skinCount = std::min(skins.size(), modelCount);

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
