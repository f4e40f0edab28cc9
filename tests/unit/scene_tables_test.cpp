/*
 * Checks how the scene tables are evaluated for a frame: playback time becomes a frame number,
 * keys give each model its transform, and parents pass theirs on to children. The scene is one
 * shared object, so tests that use it begin with a SceneGuard, fill it through addModel and then
 * call setSceneFrame before reading matrices. Other tests cover the lists and bounds derived from
 * the tables, and clearing them. The mesh, geometry and material slot tests work on local objects
 * and leave the shared scene alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/SceneTables.h"
#include "support/TestSupport.h"

using namespace vantolux;
using namespace vantolux::test;

namespace {

// Matrices are stored by column, so index 3 is the column that holds the translation.
Matrix translation(float x, float y, float z) {
    Matrix m(1.0f);
    m[3] = Vec4(x, y, z, 1.0f);
    return m;
}

// The parent is an index into scene().models, with -1 for none, and may name a model that is added
// later. The returned reference stays valid as the table grows, because the table holds pointers
// to the models.
Model& addModel(int32_t parent, std::vector<Key<Matrix>> keys, int32_t geometry = -1) {
    auto model = std::make_unique<Model>();
    model->parent = parent;
    model->geometry = geometry;
    model->localTransform.setKeys(std::move(keys));
    return *scene().models.emplace_back(std::move(model));
}

} // namespace

struct FrameCase {
    uint32_t fps, count;
    bool pingPong;
    uint64_t t;
    uint32_t expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as FrameCase.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.fps << "fps/" << c.count << (c.pingPong ? "/ping-pong" : "") << "/t=" << c.t;
}

class FrameAt : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameAt, FollowsThePlaybackRules) {
    const FrameCase& c = GetParam();
    Playback playback;
    playback.framesPerSecond = c.fps;
    playback.frameCount = c.count;
    playback.pingPong = c.pingPong;
    EXPECT_EQ(frameAt(c.t, playback), c.expected);
}

// 6000 ms at 25 fps is frame 150. Plain looping gives 150 mod 100 = 50. Ping-pong repeats after
// 200 frames and runs backwards in the second half, giving 199 - 150 = 49; 10000 ms is frame 250,
// which is 50 in the next cycle. Zero fps and single-frame playbacks stay at frame 0.
INSTANTIATE_TEST_SUITE_P(Cases, FrameAt,
                         ::testing::Values(FrameCase{25, 100, true, 6000, 49}, FrameCase{25, 100, true, 10000, 50},
                                           FrameCase{25, 100, false, 6000, 50}, FrameCase{0, 100, true, 123456, 0},
                                           FrameCase{30, 1, false, 99999, 0},
                                           // Past 2^32 ms × fps the product needs 64 bits.
                                           FrameCase{60, 1000, false, 100000000000ull, 0},
                                           FrameCase{60, 7, false, 100000000000ull, 6000000000ull % 7}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SceneTables, ChildrenFollowTheirParentWhateverTheTableOrder) {
    SceneGuard guard;
    addModel(1, {{0, 9, translation(0, 1, 0)}});  // child first in the table
    addModel(-1, {{0, 4, translation(1, 0, 0)}, {5, 9, translation(2, 0, 0)}});
    // Frame 7 falls in the parent's second key (5 to 9), so x is 2, and the child adds y = 1.
    // Model 0 must wait for model 1, though it comes first in the table.
    setSceneFrame(7);
    EXPECT_EQ(scene().models[0]->globalMatrix[3], Vec4(2, 1, 0, 1));
    EXPECT_EQ(scene().models[0]->worldMatrix[3], Vec4(2, 1, 0, 1));
}

TEST(SceneTables, SameFrameTwiceChangesNothingTheSecondTime) {
    SceneGuard guard;
    Model& parent = addModel(-1, {{0, 9, translation(1, 0, 0)}});
    Model& child = addModel(0, {{0, 9, translation(0, 1, 0)}});
    child.update(3);
    // If the second update recomputed the child from this altered parent, x would be 50. It stays
    // 1 because frame 3 is already done.
    parent.globalMatrix = translation(50, 0, 0);
    child.update(3);
    EXPECT_EQ(child.globalMatrix[3], Vec4(1, 1, 0, 1));
}

TEST(SceneTables, SetSceneFrameSkipsTheSameFrame) {
    SceneGuard guard;
    Model& model = addModel(-1, {{0, 9, translation(1, 0, 0)}});
    setSceneFrame(2);
    model.lastUpdatedFrame = 77;  // would be reset by any update
    setSceneFrame(2);
    EXPECT_EQ(model.lastUpdatedFrame, 77u);
}

// Each model names the other as its parent. No matrix is checked, since a loop has no correct one;
// what counts is that the update ends and marks both models.
TEST(SceneTables, ParentLoopsEndWithoutHanging) {
    SceneGuard guard;
    addModel(1, {{0, 9, translation(1, 0, 0)}});
    addModel(0, {{0, 9, translation(0, 1, 0)}});
    setSceneFrame(1);
    EXPECT_EQ(scene().models[0]->lastUpdatedFrame, 1u);
    EXPECT_EQ(scene().models[1]->lastUpdatedFrame, 1u);
}

TEST(SceneTables, PivotActsBeforeTheAnimatedTransform) {
    SceneGuard guard;
    // The first column is (0, 1, 0), a quarter turn about z that takes x onto y. Applied in the
    // other order, the origin would end at (1, 0, 0).
    Model& model = addModel(-1, {{0, 0, glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0),
                                                  glm::vec4(0, 0, 0, 1))}});
    model.pivotMatrix = translation(1, 0, 0);
    setSceneFrame(0);
    // The pivot moves the point to x = 1 first; the rotation then turns it onto y.
    const Vec3 p = transformPoint(model.worldMatrix, Vec3(0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(SceneTables, RenderableModelsAreThoseWithGeometryInTableOrder) {
    SceneGuard guard;
    addModel(-1, {{0, 0, Matrix(1)}}, 0);
    addModel(-1, {{0, 0, Matrix(1)}}, -1);
    addModel(-1, {{0, 0, Matrix(1)}}, 0);
    buildRenderableModels();
    ASSERT_EQ(scene().renderableModels.size(), 2u);
    EXPECT_EQ(scene().renderableModels[0], scene().models[0].get());
    EXPECT_EQ(scene().renderableModels[1], scene().models[2].get());
}

TEST(SceneTables, SceneBoundsTransformTheGeometryBoxAtFrameZeroAndLeaveTheModelsAtTheSceneFrame) {
    SceneGuard guard;
    auto geometry = std::make_unique<Geometry>();
    geometry->boundingBox = {Vec3(-1, -1, -1), Vec3(1, 1, 1)};
    scene().geometries.push_back(std::move(geometry));
    addModel(-1, {{0, 0, translation(10, 0, 0)}, {1, 5, translation(99, 0, 0)}}, 0);
    // Set directly, not through setSceneFrame, so the models have not been posed for frame 3 yet.
    scene().sceneFrame = 3;
    const SceneBounds bounds = sceneBounds();
    EXPECT_EQ(bounds.centre, Vec3(10, 0, 0));
    // Half the diagonal of a box two units wide on each side: the square root of 1 + 1 + 1.
    EXPECT_NEAR(bounds.radius, std::sqrt(3.0f), 1e-5f);
    EXPECT_EQ(scene().sceneFrame, 3u);  // left as it was
    // and so is the model: the next frame 3 draws frame 3's pose.
    setSceneFrame(3);
    // The scene frame is already 3, and setSceneFrame skips a repeated frame. The pose is right
    // only if sceneBounds doesn't leave the models at frame 0.
    EXPECT_EQ(scene().models[0]->worldMatrix[3], Vec4(99, 0, 0, 1));
}

TEST(SceneTables, ClearSceneEmptiesEverythingAndIsSafeOnEmptyTables) {
    SceneGuard guard;
    clearScene();
    EXPECT_EQ(scene().sceneFrame, kNoFrame);
    addModel(-1, {{0, 0, Matrix(1)}}, 0);
    scene().materials.push_back(std::make_unique<Material>());
    scene().ambient.setKeys({{0, 0, Colour(1)}});
    buildRenderableModels();
    setSceneFrame(0);
    // The renderable list holds plain pointers into models, so it has to be emptied with them.
    // Going back to kNoFrame keeps a later setSceneFrame(0) from being skipped as a repeat.
    clearScene();
    EXPECT_TRUE(scene().models.empty());
    EXPECT_TRUE(scene().materials.empty());
    EXPECT_TRUE(scene().renderableModels.empty());
    EXPECT_TRUE(scene().ambient.empty());
    EXPECT_EQ(scene().sceneFrame, kNoFrame);
}

TEST(Geometry, MeshFramesAreLookedUpLikeKeys) {
    Geometry geometry;
    for (auto [first, last] : {std::pair{0u, 9u}, std::pair{10u, 19u}}) {
        geometry.meshFrames.push_back({first, last, std::make_unique<Mesh>()});
    }
    Mesh* second = geometry.meshFrames[1].mesh.get();
    EXPECT_EQ(geometry.meshAt(15), second);
    // Frame 25 lies past the last range, which ends at 19, and the last mesh is held.
    EXPECT_EQ(geometry.meshAt(25), second);
    EXPECT_EQ(geometry.meshAt(3), geometry.meshFrames[0].mesh.get());
    Geometry empty;
    EXPECT_EQ(empty.meshAt(0), nullptr);
}

TEST(Mesh, FaceNormalsFollowTheWindingAndDegenerateTrianglesGiveZero) {
    Mesh mesh;
    SubMesh& sub = mesh.subMeshes.emplace_back();
    sub.vertices.resize(4);
    sub.vertices[0].position = Vec3(0, 0, 0);
    sub.vertices[1].position = Vec3(2, 0, 0);
    sub.vertices[2].position = Vec3(0, 3, 0);
    sub.vertices[3].position = Vec3(4, 0, 0);
    // Triangle 0, 1, 2 gives (2,0,0) × (0,3,0) = (0,0,6), which has length 1 after normalising;
    // swapping two corners flips it. Corners 0, 1 and 3 lie on one line, so the cross product is
    // zero and dividing by its length would give NaN.
    sub.indices = {0, 1, 2, 0, 2, 1, 0, 1, 3, 0, 1};  // the last two indices make no triangle
    mesh.computeFaceNormals();
    ASSERT_EQ(sub.faceNormals.size(), 3u);
    EXPECT_EQ(sub.faceNormals[0], Vec3(0, 0, 1));
    EXPECT_EQ(sub.faceNormals[1], Vec3(0, 0, -1));
    EXPECT_EQ(sub.faceNormals[2], Vec3(0, 0, 0));
}

TEST(Model, MaterialSlotsWrapAroundTheList) {
    Model model;
    model.materials = {4, 9};
    // Slot 5 of a list of two is index 5 mod 2 = 1.
    EXPECT_EQ(model.materialForSlot(5), 9u);
    EXPECT_EQ(model.materialForSlot(0), 4u);
}
