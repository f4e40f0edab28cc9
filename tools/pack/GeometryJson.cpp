// Geometries, meshes and sub-meshes of a scene description.
#include <algorithm>

#include "pack/MeshBuild.h"
#include "pack/Primitives.h"
#include "pack/SceneJsonParts.h"
#include "pack/Tracks.h"
#include "pack/Values.h"

namespace vantolux::pack {

namespace {

// A vertex as an object, or as an array of 3 (position), 5 (+ texture
// coordinate), 6 (+ normal) or 8 numbers (position, normal, texture coordinate).
Vertex readVertex(const Field& f, bool& hasNormal) {
    Vertex v{};
    // A vertex without a colour gets 255 in all four channels. The array form has no place for a
    // colour, so it keeps this value.
    std::fill(std::begin(v.colour), std::end(v.colour), uint8_t(255));
    if (f.isArray()) {
        const size_t n = f.size();
        // Lengths 4 and 7 match no layout and are refused. This test also keeps n within the eight
        // elements of x, so it must come before the loop that fills it.
        if (n != 3 && n != 5 && n != 6 && n != 8)
            f.fail("expected a vertex: 3, 5, 6 or 8 numbers (position, [normal], [texture coordinate]) or an object");
        float x[8];
        for (size_t i = 0; i < n; ++i) x[i] = f[i].as<float>();
        v.position = Vec3(x[0], x[1], x[2]);
        hasNormal = n >= 6;
        if (hasNormal) v.normal = Vec3(x[3], x[4], x[5]);
        // The texture coordinate is the last pair in both layouts that have one: x[3] and x[4] of
        // 5 numbers, x[6] and x[7] of 8.
        if (n == 5 || n == 8) {
            v.texCoord[0] = x[n - 2];
            v.texCoord[1] = x[n - 1];
        }
        return v;
    }
    f.expectObject({"position", "normal", "colour", "texCoord"});
    v.position = readVec3(f.required("position"));
    const std::optional<Field> normal = f.member("normal");
    // Records that a normal was written, not that it is usable: [0, 0, 0] counts as given.
    hasNormal = normal.has_value();
    if (normal) v.normal = readVec3(*normal);
    if (auto colour = f.member("colour")) {
        colour->expectSize(4, "expected a vertex colour: [red, green, blue, alpha], each 0 to 255");
        for (size_t i = 0; i < 4; ++i) v.colour[i] = (*colour)[i].as<uint8_t>();
    }
    if (auto uv = f.member("texCoord")) {
        uv->expectSize(2, "expected a texture coordinate: [s, t]");
        v.texCoord[0] = (*uv)[0].as<float>();
        v.texCoord[1] = (*uv)[1].as<float>();
    }
    return v;
}

// Appends one flag to missingNormal for each vertex, so the caller passes it empty to keep flag i
// in step with vertex i.
std::vector<Vertex> readVertices(const Field& f, std::vector<bool>& missingNormal) {
    if (f.size() > kMaxVertices)
        f.fail(std::to_string(f.size()) + " vertices; 16-bit indices reach at most " + std::to_string(kMaxVertices));
    std::vector<Vertex> vertices;
    for (size_t i = 0; i < f.size(); ++i) {
        bool hasNormal = false;
        vertices.push_back(readVertex(f[i], hasNormal));
        missingNormal.push_back(!hasNormal);
    }
    return vertices;
}

// Needs the final vertex count, so the vertices must be read first; with none, the count is 0 and
// the first index already fails. A bad index is reported at its own path, a count that is no
// multiple of three at the array's. An empty array passes.
std::vector<uint16_t> readIndices(const Field& f, size_t vertexCount) {
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < f.size(); ++i) {
        const uint16_t index = f[i].as<uint16_t>();
        if (index >= vertexCount)
            f[i].fail(std::to_string(index) + " is not below the vertex count " + std::to_string(vertexCount));
        indices.push_back(index);
    }
    if (indices.size() % 3 != 0)
        f.fail(std::to_string(indices.size()) + " indices do not make whole triangles (three indices each)");
    return indices;
}

std::vector<Edge> readEdges(const Field& f, size_t triangles, size_t vertices) {
    std::vector<Edge> edges;
    for (size_t i = 0; i < f.size(); ++i) {
        const Field e = f[i];
        e.expectSize(4, "expected an edge: [triangle A, triangle B, vertex 0, vertex 1]");
        uint16_t v[4];
        for (size_t k = 0; k < 4; ++k) {
            v[k] = e[k].as<uint16_t>();
            // The first two entries number triangles and the last two vertices. With 12 triangles
            // and 24 vertices, [0, 11, 0, 23] passes, while [12, 0, 0, 1] fails at entry 0.
            const size_t limit = k < 2 ? triangles : vertices;
            if (v[k] >= limit)
                e[k].fail(std::to_string(v[k]) + " is not below the " + (k < 2 ? "triangle" : "vertex") +
                          " count " + std::to_string(limit));
        }
        edges.push_back(Edge{v[0], v[1], v[2], v[3]});
    }
    return edges;
}

std::vector<VertexWeights> readWeights(const Field& f, const SceneContext& context) {
    std::vector<VertexWeights> all;
    for (size_t i = 0; i < f.size(); ++i) {
        const Field w = f[i];
        w.expectObject({"bones", "weights"});
        // Slots that the description leaves out keep bone -1 and weight 0: "bones" [3, 5] becomes
        // 3, 5, -1, -1.
        VertexWeights vw{{-1, -1, -1, -1}, {0, 0, 0, 0}};
        const Field bones = w.required("bones");
        if (bones.size() > 4) bones.fail("at most 4 bones");
        for (size_t k = 0; k < bones.size(); ++k) vw.bones[k] = readIndex(bones[k], context, kModels);
        if (auto weights = w.member("weights")) {
            if (weights->size() > 4) weights->fail("at most 4 weights");
            for (size_t k = 0; k < weights->size(); ++k) vw.weights[k] = (*weights)[k].as<float>();
        }
        all.push_back(vw);
    }
    return all;
}

// Works from the sub-mesh's vertices and indices, so both must be final. `where` only supplies the
// path for the error. Exactly 65536 triangles still pass, since the highest number is then 65535.
std::vector<Edge> computeEdges(const Field& where, const SubMesh& sub) {
    const size_t triangles = sub.indices.size() / 3;
    // Edges number triangles with 16 bits.
    if (triangles > 65536)
        where.fail(std::to_string(triangles) + " triangles; edges can only number 65536 (split the sub-mesh)");
    return buildEdges(sub.vertices, sub.indices);
}

void computeBounds(SubMesh& sub) {
    sub.boundingBox = boundsOf(sub.vertices);
    sub.boundingRadius = radiusOf(sub.boundingBox);
}

// Returns a sub-mesh that already has its edges and bounds; readSubMesh relies on this and
// computes neither again for a primitive.
SubMesh shapeSubMesh(const Field& primitive) {
    ShapeMesh shape = readPrimitive(primitive);
    SubMesh sub;
    sub.vertices = std::move(shape.vertices);
    sub.indices = std::move(shape.indices);
    sub.edges = computeEdges(primitive, sub);
    computeBounds(sub);
    return sub;
}

// The order of steps matters: indices are checked against the vertices, normals and edges need
// both, and given bounds come last so that they replace the computed ones. A primitive stands in
// for vertices and indices only; edges, weights, slot and bounds may still be given beside it.
SubMesh readSubMesh(const Field& f, const SceneContext& context) {
    f.expectObject({"primitive", "vertices", "indices", "edges", "weights", "reservedVertices", "materialSlot",
                    "boundingBox", "boundingRadius"});
    SubMesh sub;
    if (auto primitive = f.member("primitive")) {
        if (f.has("vertices") || f.has("indices")) f.fail("give either \"primitive\" or \"vertices\" and \"indices\"");
        sub = shapeSubMesh(*primitive);
    } else {
        std::vector<bool> missingNormal;
        if (auto vertices = f.member("vertices")) sub.vertices = readVertices(*vertices, missingNormal);
        if (auto indices = f.member("indices")) sub.indices = readIndices(*indices, sub.vertices.size());
        // Vertices flagged as missing a normal are handled here, after the indices are known,
        // because smooth normals depend on the triangles around a vertex.
        fillSmoothNormals(sub.vertices, sub.indices, missingNormal);
        computeBounds(sub);
    }
    // A given list replaces the computed edges, even those of a primitive, and an empty list
    // leaves the sub-mesh with none.
    if (auto edges = f.member("edges"))
        sub.edges = readEdges(*edges, sub.indices.size() / 3, sub.vertices.size());
    else if (!f.has("primitive"))
        sub.edges = computeEdges(f, sub);
    if (auto weights = f.member("weights")) sub.weights = readWeights(*weights, context);
    if (auto reserved = f.member("reservedVertices")) {
        // Reserved vertices get no smooth normals, so their flags are dropped. They are also
        // outside the range that indices may reach and outside the computed bounds, which use
        // sub.vertices alone.
        std::vector<bool> ignored;
        sub.reservedVertices = readVertices(*reserved, ignored);
    }
    sub.materialSlot = f.get<uint32_t>("materialSlot", 0);
    if (auto box = f.member("boundingBox")) sub.boundingBox = readBox(*box);
    // The fallback uses the box as it stands after the line above, so a given box without a radius
    // gets the radius of that box, not of the vertices.
    sub.boundingRadius = f.get<float>("boundingRadius", radiusOf(sub.boundingBox));
    return sub;
}

bool hasVertices(const Mesh& mesh) {
    return std::any_of(mesh.subMeshes.begin(), mesh.subMeshes.end(), [](const SubMesh& s) { return !s.vertices.empty(); });
}

// A sub-mesh without vertices is left out, even if the description gives it a box, so that it
// cannot stretch the mesh's bounds.
Box unionOfSubMeshes(const Mesh& mesh) {
    BoxUnion all;
    for (const SubMesh& s : mesh.subMeshes)
        if (!s.vertices.empty()) all.add(s.boundingBox);
    return all.result();
}

std::unique_ptr<Mesh> readMesh(const Field& f, const SceneContext& context) {
    f.expectObject({"subMeshes", "skinned", "boundingBox", "boundingRadius"});
    auto mesh = std::make_unique<Mesh>();
    if (auto subMeshes = f.member("subMeshes"))
        for (size_t i = 0; i < subMeshes->size(); ++i) mesh->subMeshes.push_back(readSubMesh((*subMeshes)[i], context));
    mesh->skinned = f.get<bool>("skinned", false);
    // A given box is taken as it is and not merged with those of the sub-meshes.
    mesh->boundingBox = f.has("boundingBox") ? readBox(f.required("boundingBox")) : unionOfSubMeshes(*mesh);
    mesh->boundingRadius = f.get<float>("boundingRadius", radiusOf(mesh->boundingBox));
    return mesh;
}

// A geometry's "primitive": one mesh of one sub-mesh with material slot 0.
std::unique_ptr<Mesh> shapeMesh(const Field& primitive) {
    auto mesh = std::make_unique<Mesh>();
    mesh->subMeshes.push_back(shapeSubMesh(primitive));
    mesh->boundingBox = mesh->subMeshes[0].boundingBox;
    mesh->boundingRadius = mesh->subMeshes[0].boundingRadius;
    return mesh;
}

} // namespace

// Turns the three ways to describe a shape into one list of mesh frames. "mesh" and "primitive"
// become a single entry from frame 0 to the scene's last frame; with none of the three the list
// stays empty. Bounds follow the same pattern as in readMesh: a given value wins, else they come
// from the level below.
std::unique_ptr<Geometry> readGeometry(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "meshFrames", "mesh", "primitive", "boundingBox", "boundingRadius"});
    // Counted up front because the chain below would take the first form it finds and silently
    // ignore the others.
    if (int(f.has("meshFrames")) + int(f.has("mesh")) + int(f.has("primitive")) > 1)
        f.fail("give only one of \"meshFrames\", \"mesh\" and \"primitive\"");
    auto geometry = std::make_unique<Geometry>();
    if (auto frames = f.member("meshFrames")) {
        for (size_t i = 0; i < frames->size(); ++i) {
            const Field frame = (*frames)[i];
            frame.expectObject({"frames", "frame", "mesh"});
            const FrameRange range = readKeyFrames(frame);
            geometry->meshFrames.push_back({range.first, range.last, readMesh(frame.required("mesh"), context)});
        }
    } else if (auto mesh = f.member("mesh")) {
        geometry->meshFrames.push_back({0, context.lastFrame, readMesh(*mesh, context)});
    } else if (auto primitive = f.member("primitive")) {
        geometry->meshFrames.push_back({0, context.lastFrame, shapeMesh(*primitive)});
    }
    if (auto box = f.member("boundingBox")) {
        geometry->boundingBox = readBox(*box);
    } else {
        BoxUnion all;
        // The box covers the meshes of all frame ranges together, so it holds whichever one is
        // shown. Meshes without vertices are skipped as in unionOfSubMeshes.
        for (const MeshFrame& frame : geometry->meshFrames)
            if (hasVertices(*frame.mesh)) all.add(frame.mesh->boundingBox);
        geometry->boundingBox = all.result();
    }
    geometry->boundingRadius = f.get<float>("boundingRadius", radiusOf(geometry->boundingBox));
    return geometry;
}

} // namespace vantolux::pack
