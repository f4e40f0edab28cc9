// A model's culling test, its whole-model drawing, and the caching of a
// geometry's buffer objects.
#include <glm/geometric.hpp>

#include "render/Camera.h"
#include "render/Geometry.h"
#include "render/MaterialPasses.h"
#include "render/Model.h"
#include "scene/SceneTables.h"

namespace vantolux {

namespace {

Geometry* geometryAt(int32_t index) {
    auto& geometries = scene().geometries;
    return index >= 0 && size_t(index) < geometries.size() ? geometries[size_t(index)].get() : nullptr;
}

} // namespace

bool Model::isVisible(const Camera& camera, uint32_t frame) {
    Geometry* geometryRecord = geometryAt(geometry);
    if (!geometryRecord) return false;
    Mesh* mesh = geometryRecord->meshAt(frame);
    if (!mesh) return false;
    // Skinned whether or not the model turns out visible: the box below is
    // the box of the skinned vertices.
    if (mesh->skinned) mesh->skin(*this);

    const Box& box = mesh->boundingBox;
    geometryRecord->boundingBox = box;
    const Vec3 centre = (box.minimum + box.maximum) * 0.5f;
    geometryRecord->boundingRadius = glm::length(box.maximum - centre);
    worldCentre = transformPoint(worldMatrix, centre);
    return boxInFrustum(worldMatrix, box, camera.frustumPlanes);
}

void Model::draw(uint32_t frame) {
    Geometry* geometryRecord = geometryAt(geometry);
    if (!geometryRecord || materials.empty()) return;
    Mesh* mesh = geometryRecord->meshAt(frame);
    if (!mesh) return;
    if (mesh->skinned) mesh->skin(*this);

    auto& materialTable = scene().materials;
    beginRenderState();
    for (const SubMesh& subMesh : mesh->subMeshes) {
        const uint32_t index = materialForSlot(subMesh.materialSlot);
        if (index < materialTable.size() && materialTable[index])
            completePass(*this, *materialTable[index], *mesh, subMesh);
    }
    endRenderState();
}

void Geometry::cache() {
    for (MeshFrame& meshFrame : meshFrames) meshFrame.mesh->uploadBuffers();
}

void Geometry::uncache() {
    for (MeshFrame& meshFrame : meshFrames) meshFrame.mesh->releaseBuffers();
}

} // namespace vantolux
