// Skinning of meshes whose vertices follow bones: every vertex is moved by up
// to four bone models, each with a weight, into the sub-mesh's skinned array.
#include "render/Skinning.h"

#include <algorithm>
#include <vector>

#include "render/Model.h"
#include "render/SingularMatrix.h"
#include "scene/SceneTables.h"
#include "shell/Log.h"

namespace vantolux {

namespace {

// One bone's skin matrix S and normal matrix N for the current skinning,
// unpacked for the vertex loop.
struct BoneSkin {
    float s[4][3];     // columns of S, rows x, y, z
    float bottom[4];   // row w of S, for the homogeneous divide
    bool affine;       // bottom row is (0, 0, 0, 1): the divide is by exactly 1
    float n[3][3];     // columns of N's upper-left 3 × 3 part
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
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) skin.s[column][row] = s[column][row];
        skin.bottom[column] = s[column][3];
    }
    skin.affine = skin.bottom[0] == 0.0f && skin.bottom[1] == 0.0f && skin.bottom[2] == 0.0f && skin.bottom[3] == 1.0f;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) skin.n[column][row] = n[column][row];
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
            skins[size_t(index)] = BoneSkin{{}, {}, true, {}};  // a missing bone moves nothing
            continue;
        }
        const Model& bone = *models[size_t(index)];
        const Matrix s = worldInverse * bone.globalMatrix * bone.inverseBindMatrix * model.bindShapeMatrix;
        skins[size_t(index)] = unpack(s, glm::transpose(inverseOf(s)));
    }
}

// Weighted sum of the bones' moves of one vertex; the weights are used as
// stored, not normalised.
void skinVertex(const Vertex& in, const VertexWeights* record, const BoneSkin* skins, size_t skinCount, Vertex& out) {
    out = in;  // colour and texture coordinate carry over
    float px = 0.0f, py = 0.0f, pz = 0.0f, nx = 0.0f, ny = 0.0f, nz = 0.0f;
    if (record) {
        const float x = in.position.x, y = in.position.y, z = in.position.z;
        const float a = in.normal.x, b = in.normal.y, c = in.normal.z;
        for (int i = 0; i < 4; ++i) {
            const int32_t bone = record->bones[i];
            if (bone < 0 || size_t(bone) >= skinCount) continue;
            const BoneSkin& k = skins[bone];
            const float w = record->weights[i];
            float sx = k.s[0][0] * x + k.s[1][0] * y + k.s[2][0] * z + k.s[3][0];
            float sy = k.s[0][1] * x + k.s[1][1] * y + k.s[2][1] * z + k.s[3][1];
            float sz = k.s[0][2] * x + k.s[1][2] * y + k.s[2][2] * z + k.s[3][2];
            if (!k.affine) {
                const float sw = k.bottom[0] * x + k.bottom[1] * y + k.bottom[2] * z + k.bottom[3];
                sx /= sw;
                sy /= sw;
                sz /= sw;
            }
            px += w * sx;
            py += w * sy;
            pz += w * sz;
            nx += w * (k.n[0][0] * a + k.n[1][0] * b + k.n[2][0] * c);
            ny += w * (k.n[0][1] * a + k.n[1][1] * b + k.n[2][1] * c);
            nz += w * (k.n[0][2] * a + k.n[1][2] * b + k.n[2][2] * c);
        }
    }
    out.position = Vec3(px, py, pz);
    // A vertex without any bone keeps a zero normal, which stays zero.
    out.normal = normalise(Vec3(nx, ny, nz));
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
