// Generated shapes and the mesh data the authoring tool computes: winding,
// normals, shadow-volume edges and bounds.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "pack/MeshBuild.h"
#include "pack/Primitives.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using pack::ShapeMesh;

Vec3 faceNormal(const ShapeMesh& m, size_t triangle) {
    const Vec3& a = m.vertices[m.indices[3 * triangle]].position;
    const Vec3& b = m.vertices[m.indices[3 * triangle + 1]].position;
    const Vec3& c = m.vertices[m.indices[3 * triangle + 2]].position;
    return glm::cross(b - a, c - a);
}

struct Shape {
    const char* name;
    ShapeMesh mesh;
    bool closed;
};

std::vector<Shape> shapes() {
    return {{"box", pack::makeBox(Vec3(1, 2, 3)), true},
            {"sphere", pack::makeSphere(1.5f, 12, 7), true},
            {"torus", pack::makeTorus(1.0f, 0.3f, 16, 8), true},
            {"plane", pack::makePlane(4, 2, 3, 2), false}};
}

TEST(PackShapes, TrianglesTurnCounterClockwiseSeenFromOutside) {
    for (const Shape& shape : shapes()) {
        const ShapeMesh& m = shape.mesh;
        ASSERT_EQ(m.indices.size() % 3, 0u) << shape.name;
        for (size_t k = 0; k < m.indices.size() / 3; ++k) {
            const Vec3 n = faceNormal(m, k);
            ASSERT_GT(glm::length(n), 1e-6f) << shape.name << " triangle " << k << " has no area";
            for (int i = 0; i < 3; ++i)
                ASSERT_GT(glm::dot(n, m.vertices[m.indices[3 * k + i]].normal), 0.0f)
                    << shape.name << " triangle " << k << " faces against its vertex normals";
        }
        for (const Vertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-5f) << shape.name;
    }
}

TEST(PackShapes, ClosedShapesHaveEveryEdgeBetweenTwoTriangles) {
    for (const Shape& shape : shapes()) {
        const ShapeMesh& m = shape.mesh;
        const std::vector<Edge> edges = pack::buildEdges(m.vertices, m.indices);
        size_t borders = 0;
        for (const Edge& e : edges) borders += e.triangleA == e.triangleB;
        if (shape.closed) {
            EXPECT_EQ(borders, 0u) << shape.name;
            // Each edge once: three sides per triangle, two triangles per edge.
            EXPECT_EQ(edges.size() * 2, m.indices.size()) << shape.name;
        } else {
            EXPECT_EQ(borders, 2u * (3 + 2)) << shape.name;  // the outline of a 3 × 2 grid
        }
    }
}

// Triangle A runs along its edge from vertex 0 to vertex 1; triangle B the
// other way round. The shadow-volume sides depend on it.
TEST(PackShapes, EdgesFollowTheWindingOfTriangleA) {
    for (const Shape& shape : shapes()) {
        const ShapeMesh& m = shape.mesh;
        const auto runs = [&](uint16_t triangle, const Vec3& from, const Vec3& to) {
            for (int i = 0; i < 3; ++i)
                if (m.vertices[m.indices[3 * triangle + i]].position == from &&
                    m.vertices[m.indices[3 * triangle + (i + 1) % 3]].position == to)
                    return true;
            return false;
        };
        for (const Edge& e : pack::buildEdges(m.vertices, m.indices)) {
            const Vec3& p0 = m.vertices[e.vertex0].position;
            const Vec3& p1 = m.vertices[e.vertex1].position;
            ASSERT_TRUE(runs(e.triangleA, p0, p1)) << shape.name;
            if (e.triangleB != e.triangleA) {
                ASSERT_TRUE(runs(e.triangleB, p1, p0)) << shape.name;
            }
        }
    }
}

TEST(PackShapes, SeamVerticesShareTheirPositionExactly) {
    const ShapeMesh sphere = pack::makeSphere(2.0f, 10, 6);
    for (uint32_t ring = 0; ring <= 6; ++ring) {
        const Vertex& first = sphere.vertices[ring * 11];
        const Vertex& last = sphere.vertices[ring * 11 + 10];
        EXPECT_EQ(first.position, last.position) << ring;
        EXPECT_EQ(first.texCoord[0], 0.0f);
        EXPECT_EQ(last.texCoord[0], 1.0f);
    }
    EXPECT_EQ(sphere.vertices.front().position, Vec3(0, 2, 0));
    EXPECT_EQ(sphere.vertices.back().position, Vec3(0, -2, 0));
}

TEST(PackShapes, ImagesAreUprightOnTheFaces) {
    // t = 0 is the top row of the picture: the top of a standing face.
    const ShapeMesh box = pack::makeBox(Vec3(2.0f));
    for (size_t k = 0; k < 4; ++k) {
        const Vertex& v = box.vertices[k];  // the +x face
        EXPECT_EQ(v.texCoord[1], v.position.y > 0 ? 0.0f : 1.0f);
    }
}

TEST(PackMeshBuild, EdgesJoinTrianglesThroughSplitVertices) {
    // Two triangles of a folded quad with the shared edge's vertices split (as
    // for hard normals), and a triangle without area lying on an edge.
    std::vector<Vertex> v(7);
    const Vec3 p[7] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 7; ++i) v[i].position = p[i];
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 5, 4, 0, 6, 1};
    const std::vector<Edge> edges = pack::buildEdges(v, indices);

    std::map<std::pair<uint16_t, uint16_t>, int> byTriangles;
    for (const Edge& e : edges) ++byTriangles[{e.triangleA, e.triangleB}];
    EXPECT_EQ((byTriangles[{0, 1}]), 1);  // the shared diagonal, once
    EXPECT_EQ((byTriangles[{0, 0}]), 2);  // triangle 0's own borders ...
    EXPECT_EQ((byTriangles[{1, 1}]), 2);  // ... and triangle 1's
    EXPECT_EQ(edges.size(), 5u);          // and nothing from the flat triangle
}

TEST(PackMeshBuild, MissingNormalsComeFromTheTrianglesAroundAVertex) {
    std::vector<Vertex> v(4);
    v[0].position = {0, 0, 0};
    v[1].position = {1, 0, 0};
    v[2].position = {0, 1, 0};
    v[3].position = {0, 0, 1};
    v[3].normal = {9, 9, 9};
    // Triangle 0 faces +z, triangle 1 faces +y (seen from above).
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 3, 1};
    pack::fillSmoothNormals(v, indices, {true, true, true, false});
    EXPECT_EQ(v[2].normal, Vec3(0, 0, 1));
    EXPECT_NEAR(v[0].normal.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(v[0].normal.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(v[3].normal, Vec3(9, 9, 9));  // given normals stay
}

TEST(PackMeshBuild, BoundsAndRadiusAreHalfTheDiagonal) {
    const ShapeMesh box = pack::makeBox(Vec3(2, 4, 6));
    const Box b = pack::boundsOf(box.vertices);
    EXPECT_EQ(b.minimum, Vec3(-1, -2, -3));
    EXPECT_EQ(b.maximum, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(pack::radiusOf(b), std::sqrt(56.0f) / 2.0f);
    EXPECT_EQ(pack::boundsOf({}).maximum, Vec3(0.0f));

    pack::BoxUnion all;
    EXPECT_EQ(all.result().minimum, Vec3(0.0f));
    all.add(b);
    all.add(Box{Vec3(5, 0, 0), Vec3(7, 1, 1)});
    EXPECT_EQ(all.result().maximum, Vec3(7, 2, 3));
}

TEST(PackMeshBuild, PrimitiveOptionsTransformColourAndTile) {
    test::SceneGuard guard;
    pack::AuthoredScene authored;
    test::buildFromText(R"({"geometries": [{"primitive": {"type": "plane", "size": [2, 2], "colour": [10, 20, 30, 40],
        "uvScale": [4, 2], "transform": {"translate": [0, 5, 0], "rotate": {"axis": [1, 0, 0], "degrees": 90},
        "scale": [1, 1, 3]}}}]})",
                        authored);
    const Geometry& g = *authored.tables.geometries[0];
    const SubMesh& sub = g.meshFrames[0].mesh->subMeshes[0];
    for (const Vertex& v : sub.vertices) {
        EXPECT_EQ(v.colour[0], 10);
        EXPECT_EQ(v.colour[3], 40);
        EXPECT_NEAR(v.normal.z, 1.0f, 1e-6f);  // +y turned to +z, still unit length after scaling
        EXPECT_NEAR(v.position.z, 0.0f, 1e-6f);
    }
    EXPECT_EQ(sub.vertices.back().texCoord[0], 4.0f);
    EXPECT_EQ(sub.vertices.back().texCoord[1], 2.0f);
    // Scaling z by 3 stretched the plane's depth, which now runs along y.
    EXPECT_NEAR(g.boundingBox.minimum.y, 2.0f, 1e-5f);
    EXPECT_NEAR(g.boundingBox.maximum.y, 8.0f, 1e-5f);
    EXPECT_EQ(sub.edges.size(), 5u);  // 4 borders and the diagonal
    EXPECT_FLOAT_EQ(g.boundingRadius, pack::radiusOf(g.boundingBox));
}

} // namespace
} // namespace vantolux
