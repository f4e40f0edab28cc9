// Shadow volumes built from tiny meshes: which triangles face the light,
// where the caps lie, which edges become sides and how everything is wound.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>

#include "pack/MeshBuild.h"
#include "render/Mesh.h"
#include "render/ShadowVolumes.h"

namespace vantolux {
namespace {

Vertex vertexAt(const Vec3& position) {
    Vertex v{};
    v.position = position;
    v.normal = Vec3(0, 0, 1);
    return v;
}

// A one-sub-mesh mesh of the given triangles (counter-clockwise seen from
// where they face), with its edges and face normals as the loader has them.
std::unique_ptr<Mesh> meshOf(const std::vector<Vec3>& positions, const std::vector<uint16_t>& indices) {
    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    for (const Vec3& p : positions) sub.vertices.push_back(vertexAt(p));
    sub.indices = indices;
    sub.edges = pack::buildEdges(sub.vertices, sub.indices);
    mesh->computeFaceNormals();
    return mesh;
}

// One triangle in the plane z = 0, facing +z.
std::unique_ptr<Mesh> flatTriangle() { return meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); }

// A closed cube from -1 to 1, wound outwards, sharing its eight corners.
std::unique_ptr<Mesh> cube() {
    const std::vector<Vec3> corners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<uint16_t> indices = {4, 5, 6, 4, 6, 7,  // +z
                                           1, 0, 3, 1, 3, 2,  // -z
                                           5, 1, 2, 5, 2, 6,  // +x
                                           0, 4, 7, 0, 7, 3,  // -x
                                           7, 6, 2, 7, 2, 3,  // +y
                                           0, 1, 5, 0, 5, 4}; // -y
    return meshOf(corners, indices);
}

std::vector<Vec4> built() {
    const ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    return std::vector<Vec4>(buffer.data(), buffer.data() + buffer.size());
}

// The volume of the mesh's first sub-mesh for either kind of light; a
// directional light has no back caps to ask for.
void buildVolume(const Mesh& mesh, bool directional, const Vec3& light, bool frontCaps, bool backCaps, bool sides) {
    const SubMesh& sub = mesh.subMeshes[0];
    if (directional)
        appendDirectionalVolume(sub, mesh, light, frontCaps, sides);
    else
        appendPointVolume(sub, mesh, light, frontCaps, backCaps, sides);
}

class ShadowBuilders : public ::testing::Test {
protected:
    void SetUp() override { shadowVolumeBuffer().clear(); }
    void TearDown() override { shadowVolumeBuffer().clear(); }
};

struct FacingCase {
    const char* name;
    bool directional;
    Vec3 light;  // direction towards the light, or its position
    bool faces;
};

class ShadowFacing : public ShadowBuilders, public ::testing::WithParamInterface<FacingCase> {};

// Only the first vertex of a triangle gives a point light's direction.
TEST_P(ShadowFacing, OnlyAStrictlyPositiveDotProductFaces) {
    const FacingCase c = GetParam();
    buildVolume(*flatTriangle(), c.directional, c.light, true, true, true);
    ASSERT_EQ(facingFlags().size(), 1u);
    EXPECT_EQ(facingFlags()[0], c.faces ? 1 : 0);
    // A triangle that does not face casts nothing at all, not even a side.
    EXPECT_EQ(built().empty(), !c.faces);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, ShadowFacing,
    ::testing::Values(FacingCase{"DirectionalAbove", true, {0, 0, 1}, true},
                      FacingCase{"DirectionalBelow", true, {0, 0, -1}, false},
                      FacingCase{"DirectionalEdgeOn", true, {1, 0, 0}, false},
                      FacingCase{"DirectionalGrazing", true, {1, 0, 1e-3f}, true},
                      FacingCase{"PointAbove", false, {0.2f, 0.2f, 3}, true},
                      FacingCase{"PointBelow", false, {0.2f, 0.2f, -3}, false},
                      FacingCase{"PointInThePlane", false, {5, 5, 0}, false},
                      FacingCase{"PointOnTheFirstVertex", false, {0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowBuilders, PointFrontCapVerticesLieOneUnitFurtherAlongTheRayFromTheLight) {
    const auto mesh = cube();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 light(0.5f, 3.0f, 7.0f);
    appendPointVolume(sub, *mesh, light, true, false, false);
    const std::vector<Vec4> caps = built();
    size_t facing = 0;
    for (uint8_t f : facingFlags()) facing += f;
    ASSERT_EQ(caps.size(), 3 * facing);
    ASSERT_GT(facing, 0u);

    size_t next = 0;
    for (size_t k = 0; k < facingFlags().size(); ++k) {
        if (!facingFlags()[k]) continue;
        for (int corner = 0; corner < 3; ++corner) {
            const Vec4& cap = caps[next++];
            const Vec3 source = sub.vertices[sub.indices[3 * k + corner]].position;
            EXPECT_EQ(cap.w, 1.0f);
            EXPECT_NEAR(glm::length(Vec3(cap) - source), 1.0f, 1e-6f);
            // Away from the light, on the line through it and the source.
            const Vec3 ray = normalise(source - light);
            EXPECT_NEAR(glm::dot(normalise(Vec3(cap) - source), ray), 1.0f, 1e-6f);
        }
    }
}

TEST_F(ShadowBuilders, DirectionalFrontCapIsTheTriangleMovedOneUnitAgainstTheLight) {
    const auto mesh = flatTriangle();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 towardsLight(0, 3, 4);  // not unit length: the builder normalises it
    appendDirectionalVolume(sub, *mesh, towardsLight, true, false);
    const std::vector<Vec4> caps = built();
    ASSERT_EQ(caps.size(), 3u);
    for (int corner = 0; corner < 3; ++corner) {
        const Vec3 expected = sub.vertices[corner].position - Vec3(0, 0.6f, 0.8f);
        EXPECT_EQ(caps[corner], Vec4(expected, 1.0f)) << "corner " << corner;
    }
}

TEST_F(ShadowBuilders, DirectionalVolumeHasNoBackCapAndEverySideSharesThePointAtInfinity) {
    const auto mesh = cube();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 towardsLight(1, 2, 3);
    appendDirectionalVolume(sub, *mesh, towardsLight, false, false);
    EXPECT_TRUE(built().empty());

    appendDirectionalVolume(sub, *mesh, towardsLight, false, true);
    const std::vector<Vec4> sides = built();
    ASSERT_FALSE(sides.empty());
    ASSERT_EQ(sides.size() % 3, 0u);
    for (size_t t = 0; t < sides.size(); t += 3) {
        int atInfinity = 0;
        for (size_t i = t; i < t + 3; ++i)
            if (sides[i].w == 0.0f) {
                ++atInfinity;
                EXPECT_EQ(sides[i], Vec4(-normalise(towardsLight), 0.0f));
            }
        EXPECT_EQ(atInfinity, 1) << "side triangle " << t / 3;
    }
}

TEST_F(ShadowBuilders, PointBackCapIsTheFacingTriangleReversedAtInfinity) {
    const auto mesh = flatTriangle();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 light(0, 0, 2);
    appendPointVolume(sub, *mesh, light, false, true, false);
    const std::vector<Vec4> cap = built();
    ASSERT_EQ(cap.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cap[i], Vec4(sub.vertices[2 - i].position - light, 0.0f));
}

struct LoneEdgeCase {
    const char* name;
    bool directional;
    Vec3 light;
    size_t sideTriangles;  // per edge of the lone triangle
};

class ShadowLoneEdges : public ShadowBuilders, public ::testing::WithParamInterface<LoneEdgeCase> {};

// The edges of a lone triangle border it alone (A = B): they become sides
// exactly when it faces the light.
TEST_P(ShadowLoneEdges, BecomeSidesOnlyOfAFacingTriangle) {
    const LoneEdgeCase c = GetParam();
    const auto mesh = flatTriangle();
    const SubMesh& sub = mesh->subMeshes[0];
    ASSERT_EQ(sub.edges.size(), 3u);
    for (const Edge& e : sub.edges) ASSERT_EQ(e.triangleA, e.triangleB);
    buildVolume(*mesh, c.directional, c.light, false, false, true);
    EXPECT_EQ(built().size(), 3 * 3 * c.sideTriangles);
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowLoneEdges,
                         ::testing::Values(LoneEdgeCase{"DirectionalFacing", true, {0, 0, 1}, 1},
                                           LoneEdgeCase{"DirectionalBehind", true, {0, 0, -1}, 0},
                                           LoneEdgeCase{"PointFacing", false, {0.2f, 0.2f, 2}, 2},
                                           LoneEdgeCase{"PointBehind", false, {0.2f, 0.2f, -2}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowBuilders, SubMeshWithoutEdgesContributesOnlyItsCaps) {
    auto mesh = cube();
    mesh->subMeshes[0].edges.clear();
    appendPointVolume(mesh->subMeshes[0], *mesh, Vec3(0, 0, 9), true, true, true);
    size_t facing = 0;
    for (uint8_t f : facingFlags()) facing += f;
    EXPECT_EQ(facing, 2u);  // the +z face
    EXPECT_EQ(built().size(), 6 * facing);
}

// A sub-mesh built once and then given edges and an index that name what
// does not exist: the builders find the change and make no side or cap of
// them (rather than reading past the arrays).
TEST_F(ShadowBuilders, EdgesAndIndicesDamagedAfterABuildMakeNothing) {
    for (const bool directional : {false, true}) {
        auto mesh = cube();
        SubMesh& sub = mesh->subMeshes[0];
        const Vec3 light(0.5f, 3.0f, 7.0f);
        buildVolume(*mesh, directional, light, true, true, true);
        const std::vector<Vec4> intact = built();
        shadowVolumeBuffer().clear();

        std::vector<Edge> edges = sub.edges;
        edges.push_back(Edge{0, 60000, 1, 2});  // its second triangle does not exist
        edges.push_back(Edge{1, 2, 3, 60000});  // nor does its second vertex
        sub.edges = std::move(edges);
        std::vector<uint16_t> indices = sub.indices;
        indices.insert(indices.end(), {0, 1, 60000});  // a triangle past the vertices
        sub.indices = std::move(indices);
        mesh->computeFaceNormals();
        buildVolume(*mesh, directional, light, true, true, true);
        EXPECT_EQ(built(), intact) << (directional ? "directional" : "point");
        shadowVolumeBuffer().clear();
    }
}

using Point = std::tuple<float, float, float, float>;

// Every directed edge of the triangles minus its reverse: all zero exactly
// when they form a closed surface wound the same way throughout.
std::map<std::pair<Point, Point>, int> openEdges(const std::vector<Vec4>& triangles) {
    const auto point = [](const Vec4& v) { return Point(v.x, v.y, v.z, v.w); };
    std::map<std::pair<Point, Point>, int> balance;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (int i = 0; i < 3; ++i) {
            const Point from = point(triangles[t + i]);
            const Point to = point(triangles[t + (i + 1) % 3]);
            if (from < to)
                ++balance[{from, to}];
            else
                --balance[{to, from}];
        }
    std::erase_if(balance, [](const auto& entry) { return entry.second == 0; });
    return balance;
}

struct ClosedCase {
    const char* name;
    bool directional;
    Vec3 light;
};

class ShadowClosedVolume : public ShadowBuilders, public ::testing::WithParamInterface<ClosedCase> {};

// Caps and sides of a closed caster enclose the shadow without a gap or a
// flipped face, so the stencil counts in and out of it evenly.
TEST_P(ShadowClosedVolume, CapsAndSidesCloseTheVolume) {
    const ClosedCase c = GetParam();
    const auto mesh = cube();
    buildVolume(*mesh, c.directional, c.light, true, true, true);
    const std::vector<Vec4> volume = built();
    ASSERT_FALSE(volume.empty());
    EXPECT_TRUE(openEdges(volume).empty()) << openEdges(volume).size() << " edges unmatched";

    // Without its sides the same volume is open along the silhouette.
    shadowVolumeBuffer().clear();
    buildVolume(*mesh, c.directional, c.light, true, true, false);
    EXPECT_FALSE(openEdges(built()).empty());
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowClosedVolume,
                         ::testing::Values(ClosedCase{"DirectionalOblique", true, {1, 2, 3}},
                                           ClosedCase{"DirectionalAlongAnAxis", true, {0, 0, 1}},
                                           ClosedCase{"PointOffCentre", false, {0.5f, 3, 7}},
                                           ClosedCase{"PointNearAFace", false, {0.2f, 0.1f, 1.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowBuilders, SkinnedMeshCastsFromItsSkinnedVertices) {
    auto mesh = flatTriangle();
    SubMesh& sub = mesh->subMeshes[0];
    mesh->skinned = true;
    sub.skinnedVertices = sub.vertices;
    for (Vertex& v : sub.skinnedVertices) v.position += Vec3(10, 0, 0);
    appendDirectionalVolume(sub, *mesh, Vec3(0, 0, 1), true, false);
    const std::vector<Vec4> cap = built();
    ASSERT_EQ(cap.size(), 3u);
    EXPECT_EQ(cap[0], Vec4(10, 0, -1, 1));

    // Before its first skinning the static vertices stand in.
    shadowVolumeBuffer().clear();
    sub.skinnedVertices.clear();
    appendDirectionalVolume(sub, *mesh, Vec3(0, 0, 1), true, false);
    ASSERT_EQ(built().size(), 3u);
    EXPECT_EQ(built()[0], Vec4(0, 0, -1, 1));
}

TEST_F(ShadowBuilders, VolumesOfSeveralSubMeshesFollowOneAnotherInTheBuffer) {
    auto mesh = flatTriangle();
    mesh->subMeshes.push_back(mesh->subMeshes[0]);
    for (Vertex& v : mesh->subMeshes[1].vertices) v.position.z = 5;
    for (const SubMesh& sub : mesh->subMeshes) appendDirectionalVolume(sub, *mesh, Vec3(0, 0, 1), true, false);
    const std::vector<Vec4> caps = built();
    ASSERT_EQ(caps.size(), 6u);
    EXPECT_EQ(caps[0].z, -1.0f);
    EXPECT_EQ(caps[3].z, 4.0f);
}

TEST_F(ShadowBuilders, BufferKeepsItsStorageWhenEmptied) {
    const auto mesh = cube();
    appendPointVolume(mesh->subMeshes[0], *mesh, Vec3(0.5f, 3, 7), true, true, true);
    const size_t capacity = shadowVolumeBuffer().capacity();
    const Vec4* storage = shadowVolumeBuffer().data();
    shadowVolumeBuffer().clear();
    EXPECT_EQ(shadowVolumeBuffer().size(), 0u);
    appendPointVolume(mesh->subMeshes[0], *mesh, Vec3(0.5f, 3, 7), true, true, true);
    EXPECT_EQ(shadowVolumeBuffer().capacity(), capacity);
    EXPECT_EQ(shadowVolumeBuffer().data(), storage);
}

} // namespace
} // namespace vantolux
