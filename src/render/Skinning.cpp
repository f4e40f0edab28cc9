// Skinning of meshes whose vertices follow bones: every vertex is moved by up
// to four bone models, each with a weight, into the sub-mesh's skinned array.
#include "render/Skinning.h"

#include <algorithm>
#include <vector>

#include "render/Model.h"
#include "render/ParallelParts.h"
#include "render/SingularMatrix.h"
#include "render/SkinningKernels.h"
#include "scene/SceneTables.h"
#include "base/Log.h"

namespace vantolux {

namespace {

// Below this many vertices (or triangles) for each part a sub-mesh is done on
// one thread: waking helpers would cost more than it saves.
constexpr size_t kVerticesPerPart = 8192;
constexpr size_t kTrianglesPerPart = 8192;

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
        skin.columns[column][0] = Float4{s[column][0], s[column][1], s[column][2], s[column][3]};
        if (column < 3) skin.columns[column][1] = Float4{n[column][0], n[column][1], n[column][2], 0.0f};
    }
    skin.affine = s[0][3] == 0.0f && s[1][3] == 0.0f && s[2][3] == 0.0f && s[3][3] == 1.0f;
    return skin;
}

// S = W⁻¹ × bone global × bone inverse bind × bind shape, N = (S⁻¹)ᵀ, for
// every bone the mesh names, before any vertex moves: a singular matrix then
// leaves the mesh exactly as last skinned. Returns whether every S is affine.
bool prepareBones(const Mesh& mesh, const Model& model) {
    if (mesh.skinningBones.empty()) return true;
    auto& models = scene().models;
    std::vector<BoneSkin>& skins = boneSkins();
    if (skins.size() < models.size()) skins.resize(models.size());
    const Matrix worldInverse = inverseOf(model.worldMatrix);
    bool affine = true;
    for (int32_t index : mesh.skinningBones) {
        if (!models[size_t(index)]) {
            skins[size_t(index)] = BoneSkin{{}, true};  // a missing bone moves nothing
            continue;
        }
        const Model& bone = *models[size_t(index)];
        const Matrix s = worldInverse * bone.globalMatrix * bone.inverseBindMatrix * model.bindShapeMatrix;
        skins[size_t(index)] = unpack(s, glm::transpose(inverseOf(s)));
        affine = affine && skins[size_t(index)].affine;
    }
    return affine;
}

// How one sub-mesh is cut for the threads, and the box of each of its parts.
struct SubMeshParts {
    uint32_t vertexParts;
    uint32_t triangleParts;
    Box boxes[kMostParallelParts];
};

// Indexed by sub-mesh; kept from one skinning to the next like the bones.
std::vector<SubMeshParts>& subMeshParts(size_t count) {
    static std::vector<SubMeshParts> parts;
    if (parts.size() < count) parts.resize(count);
    return parts;
}

} // namespace

// Two jobs for the whole mesh, each part taking its share of every sub-mesh:
// waking the helpers once per job, not once per sub-mesh, is what a frame
// with several sub-meshes would otherwise wait on. A sub-mesh is cut at the
// same places whatever the others hold.
void skinVertices(Mesh& mesh, Model& model) {
    const size_t modelCount = scene().models.size();
    if (!mesh.skinningBonesListed) listBones(mesh);
    const SkinKernel kernel = prepareBones(mesh, model) ? affineSkinKernel() : skinSubMeshPortable;
    const std::vector<BoneSkin>& skins = boneSkins();
    const auto skinCount = uint32_t(std::min(skins.size(), modelCount));

    std::vector<SubMeshParts>& plans = subMeshParts(mesh.subMeshes.size());
    uint32_t vertexParts = 1;
    uint32_t triangleParts = 1;
    for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
        SubMesh& subMesh = mesh.subMeshes[i];
        subMesh.skinnedVertices.resize(subMesh.vertices.size());
        subMesh.faceNormals.resize(subMesh.indices.size() / 3);
        SubMeshParts& plan = plans[i];
        plan.vertexParts = partsFor(subMesh.vertices.size(), kVerticesPerPart);
        plan.triangleParts = partsFor(subMesh.faceNormals.size(), kTrianglesPerPart);
        std::fill(std::begin(plan.boxes), std::end(plan.boxes), Box{});
        vertexParts = std::max(vertexParts, plan.vertexParts);
        triangleParts = std::max(triangleParts, plan.triangleParts);
    }

    auto skinPart = [&](uint32_t part) {
        for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
            SubMeshParts& plan = plans[i];
            if (part >= plan.vertexParts) continue;
            SubMesh& subMesh = mesh.subMeshes[i];
            const PartRange range = partRange(subMesh.vertices.size(), part, plan.vertexParts);
            plan.boxes[part] = kernel(subMesh, range.first, range.last, skins.data(), skinCount);
        }
    };
    forParts(vertexParts, skinPart);

    mesh.boundingBox = Box{};
    for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
        Box box;
        for (const Box& part : plans[i].boxes) {
            box.minimum = glm::min(box.minimum, part.minimum);
            box.maximum = glm::max(box.maximum, part.maximum);
        }
        mesh.subMeshes[i].boundingBox = box;
        mesh.boundingBox.minimum = glm::min(mesh.boundingBox.minimum, box.minimum);
        mesh.boundingBox.maximum = glm::max(mesh.boundingBox.maximum, box.maximum);
    }

    const FaceNormalKernel faceKernel = fastFaceNormalKernel();
    auto facePart = [&](uint32_t part) {
        for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
            if (part >= plans[i].triangleParts) continue;
            SubMesh& subMesh = mesh.subMeshes[i];
            const PartRange range = partRange(subMesh.faceNormals.size(), part, plans[i].triangleParts);
            if (faceKernel)
                faceKernel(subMesh, mesh.shownVertices(subMesh), range.first, range.last);
            else
                mesh.computeFaceNormals(subMesh, range.first, range.last);
        }
    };
    forParts(triangleParts, facePart);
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
