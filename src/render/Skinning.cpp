// Skinning of meshes whose vertices follow bones.
#include "render/Mesh.h"
#include "render/Model.h"
#include "scene/SceneTables.h"

namespace vantolux {

// The skinned arrays are filled and their bounds refreshed once per scene
// frame, so drawing, culling and shadows already use them. The deformation by
// the bone matrices comes with skinning proper: until then every skinned
// vertex is a copy of its static vertex.
void Mesh::skin(Model& /*model*/) {
    const uint32_t frame = scene().sceneFrame;
    if (frame == lastSkinnedFrame) return;
    boundingBox = Box{};
    for (SubMesh& subMesh : subMeshes) {
        subMesh.skinnedVertices.assign(subMesh.vertices.begin(), subMesh.vertices.end());
        subMesh.boundingBox = Box{};
        for (const Vertex& v : subMesh.skinnedVertices) {
            subMesh.boundingBox.include(v.position);
            boundingBox.include(v.position);
        }
    }
    computeFaceNormals();
    lastSkinnedFrame = frame;
}

} // namespace vantolux
