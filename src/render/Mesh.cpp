/*
 * Loads and stores meshes and derives one normal per triangle. A mesh record holds its sub-meshes,
 * then its bounds and the skinned flag; each sub-mesh puts its five counts ahead of its arrays.
 * Face normals and skinned vertices are not stored: loading computes the normals from whichever
 * vertices the mesh currently shows.
 */
#include "render/Mesh.h"

#include "io/StreamFields.h"

namespace vantolux {

void SubMesh::load(InputStream& stream) {
    // All five counts precede the first array, so they are read together and the arrays follow in
    // the same order.
    const uint32_t reservedCount = readU32(stream);
    const uint32_t weightCount = readU32(stream);
    const uint32_t vertexCount = readU32(stream);
    const uint32_t indexCount = readU32(stream);
    const uint32_t edgeCount = readU32(stream);
    readArray(stream, reservedVertices, reservedCount);
    readArray(stream, weights, weightCount);
    readArray(stream, vertices, vertexCount);
    readArray(stream, indices, indexCount);
    readArray(stream, edges, edgeCount);
    boundingRadius = readF32(stream);
    boundingBox = readPod<Box>(stream);
    materialSlot = readU32(stream);
}

void SubMesh::write(OutputStream& stream) const {
    // Counts come from the arrays themselves, so the two cannot disagree in the written record.
    writeU32(stream, static_cast<uint32_t>(reservedVertices.size()));
    writeU32(stream, static_cast<uint32_t>(weights.size()));
    writeU32(stream, static_cast<uint32_t>(vertices.size()));
    writeU32(stream, static_cast<uint32_t>(indices.size()));
    writeU32(stream, static_cast<uint32_t>(edges.size()));
    writeArray(stream, reservedVertices);
    writeArray(stream, weights);
    writeArray(stream, vertices);
    writeArray(stream, indices);
    writeArray(stream, edges);
    writeF32(stream, boundingRadius);
    writePod(stream, boundingBox);
    writeU32(stream, materialSlot);
}

void Mesh::load(InputStream& stream) {
    const uint32_t count = readU32(stream);
    subMeshes.clear();
    // Grow one sub-mesh at a time: a damaged count ends at the stream's end
    // instead of allocating for sub-meshes that are not there.
    for (uint32_t i = 0; i < count; ++i) subMeshes.emplace_back().load(stream);
    boundingRadius = readF32(stream);
    boundingBox = readPod<Box>(stream);
    skinned = readFlag(stream);
    // Must follow the skinned flag, which helps choose the vertices. Freshly loaded sub-meshes
    // have no skinned vertices yet, so the static ones are used.
    computeFaceNormals();
}

void Mesh::write(OutputStream& stream) const {
    writeU32(stream, static_cast<uint32_t>(subMeshes.size()));
    for (const SubMesh& subMesh : subMeshes) subMesh.write(stream);
    writeF32(stream, boundingRadius);
    writePod(stream, boundingBox);
    writeFlag(stream, skinned);
}

void Mesh::computeFaceNormals() {
    for (SubMesh& subMesh : subMeshes) {
        // Rounds down, so an incomplete last triangle gets no normal: 7 indices give 2, and the
        // index reads below stay inside the list.
        subMesh.faceNormals.resize(subMesh.indices.size() / 3);
        computeFaceNormals(subMesh, 0, subMesh.faceNormals.size());
    }
}

void Mesh::computeFaceNormals(SubMesh& subMesh, size_t first, size_t last) const {
    const std::vector<Vertex>& source = shownVertices(subMesh);
    // Writes only entries in [first, last), so a caller can work through a sub-mesh in separate
    // ranges.
    for (size_t k = first; k < last; ++k) {
        const uint16_t* t = &subMesh.indices[3 * k];
        // Indices beyond the vertex array are a validation problem; until
        // the package is refused they must not be read out of bounds.
        if (t[0] >= source.size() || t[1] >= source.size() || t[2] >= source.size()) {
            subMesh.faceNormals[k] = Vec3(0.0f);
            continue;
        }
        const Vec3& p0 = source[t[0]].position;
        // The winding sets the direction: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and
        // swapping the last two gives (0,0,-1).
        subMesh.faceNormals[k] = normalise(glm::cross(source[t[1]].position - p0, source[t[2]].position - p0));
    }
}

} // namespace vantolux
