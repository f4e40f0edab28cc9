#pragma once
#include <cstdint>
#include <vector>

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "scene/Types.h"

namespace vantolux {

class Model;

// 36 bytes, interleaved: the same bytes are stored in the package, held in
// memory and handed to OpenGL with a stride of 36.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    uint8_t colour[4];
    float texCoord[2];
};
static_assert(sizeof(Vertex) == 36);

struct VertexWeights {
    int32_t bones[4];  // model-table indices, -1 = no influence
    float weights[4];
};
static_assert(sizeof(VertexWeights) == 32);

// Triangle numbers count triangles of the index list; an edge that borders
// only one triangle has triangleB == triangleA.
struct Edge {
    uint16_t triangleA;
    uint16_t triangleB;
    uint16_t vertex0;
    uint16_t vertex1;
};
static_assert(sizeof(Edge) == 8);

struct SubMesh {
    std::vector<Vertex> skinnedVertices;  // filled by skinning, else empty
    std::vector<Vertex> reservedVertices; // carried by the package, never read
    std::vector<Vec3> faceNormals;        // one per triangle
    std::vector<VertexWeights> weights;
    std::vector<Vertex> vertices;         // static vertices, as stored
    std::vector<uint16_t> indices;        // triangle list
    std::vector<Edge> edges;
    Box boundingBox;
    float boundingRadius = 0.0f;
    uint32_t materialSlot = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;

    void load(InputStream& stream);
    void write(OutputStream& stream) const;
};

class Mesh {
public:
    Mesh() = default;
    virtual ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Reads a mesh record, then computes the face normals.
    void load(InputStream& stream);
    void write(OutputStream& stream) const;
    // From the skinned vertices when the mesh is skinned, else the static ones.
    void computeFaceNormals();
    // Triangles [first, last) of a sub-mesh whose face-normal array is sized.
    void computeFaceNormals(SubMesh& subMesh, size_t first, size_t last) const;
    // What drawing and shadow volumes use: the skinned vertices once skinning
    // has filled them, else (static meshes, or before the first successful
    // skinning) the static ones.
    const std::vector<Vertex>& shownVertices(const SubMesh& subMesh) const {
        const bool skinnedReady = skinned && subMesh.skinnedVertices.size() == subMesh.vertices.size();
        return skinnedReady ? subMesh.skinnedVertices : subMesh.vertices;
    }

    // Draws one sub-mesh as an indexed triangle list with whatever material,
    // texture and matrix state the caller has set: from buffer objects when
    // they are allowed and the mesh is static, else from client memory.
    void draw(const SubMesh& subMesh, bool useVertexColours);
    // Buffer objects of every sub-mesh; both do nothing unless buffer objects
    // are enabled and the mesh is static (skinned vertices change per frame).
    void uploadBuffers();
    void releaseBuffers();
    // Brings the skinned vertices to the current scene frame for the model,
    // at most once per scene frame. A singular bone or world matrix leaves
    // the mesh as last skinned and logs one line.
    void skin(Model& model);

    std::vector<SubMesh> subMeshes;
    Box boundingBox;
    float boundingRadius = 0.0f;
    bool skinned = false;
    uint32_t lastSkinnedFrame = 0xFFFFFFFFu;
    // The distinct bone models the weights name, listed at the first
    // skinning (weights do not change after loading).
    std::vector<int32_t> skinningBones;
    bool skinningBonesListed = false;
    bool buffersUploaded = false;
};

} // namespace vantolux
