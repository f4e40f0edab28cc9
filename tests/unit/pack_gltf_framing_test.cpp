// What an imported glTF file shows: every animation on one timeline, the
// turn from glTF's Y-up to the runtime's Z-up, the generated camera framing
// every frame (skinned meshes where their joints put them) from a little
// above, and the Logo theme's Size filling the view with the model.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "render/Renderer.h"
#include "settings/SettingsNode.h"
#include "support/GltfBuilder.h"
#include "support/GltfImportFixture.h"
#include "support/HeadlessContext.h"
#include "support/ScriptedClock.h"
#include "themes/Theme_Logo.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;
using test::GltfBuilder;
using test::GltfImport;
using test::ToolRun;

// The fourth column of a local matrix is the translation. For a root node the matrix already holds
// the turn to Z-up, and since that turn is about x, an x offset reads the same as in the glTF
// file.
Vec3 translationAt(size_t model, uint32_t frame) { return Vec3(scene().models[model]->localTransform.lookup(frame)[3]); }

// The covered share of rows and columns of a frame on a blue background.
struct Coverage {
    float rows = 0.0f;
    float columns = 0.0f;
};
// One covered pixel is enough to mark its whole row and column, so the result measures the model's
// extent on screen, not its area. A model reaching across 48 of 64 rows gives 0.75, however thin
// it is.
Coverage coverage(const test::HeadlessContext& context, uint32_t size) {
    const std::vector<uint8_t> pixels = context.pixels();
    std::vector<bool> row(size, false), column(size, false);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const test::Rgba p = context.pixelIn(pixels, x, y);
            // Pure blue (0, 0, 255) fails all three tests and counts as background. A caller must
            // therefore import with the background "0,0,1", or every pixel would count as covered.
            if (p.r > 30 || p.g > 30 || p.b < 200) row[y] = column[x] = true;
        }
    Coverage c;
    for (uint32_t i = 0; i < size; ++i) {
        c.rows += row[i] ? 1.0f / float(size) : 0.0f;
        c.columns += column[i] ? 1.0f / float(size) : 0.0f;
    }
    return c;
}

// ---- animations ----

// Three animations as Blender writes them, one per action: "Grow" scales node
// 0 for 1 s, "Slide" node 1 for 2 s, and "Run", a second clip of node 0, for 3 s.
GltfBuilder threeAnimations() {
    // The builder gathers its channels in one animation, with sampler i belonging to channel i.
    // The loop below relies on that pairing when it deals them out, one channel and one sampler to
    // each animation.
    GltfBuilder b;
    const int mesh = b.addSquareMesh();
    b.addNode({{"mesh", mesh}});
    b.addNode({{"mesh", mesh}});
    b.addChannel(0, "scale", {0, 1}, {1, 1, 1, 3, 3, 3});
    b.addChannel(1, "translation", {0, 2}, {0, 0, 0, 4, 0, 0});
    // This drives node 0 like the first channel does, but its translation instead of its scale.
    // Played together the two don't overwrite each other: the node ends at scale 3 and x = 6.
    b.addChannel(0, "translation", {0, 3}, {0, 0, 0, 6, 0, 0});
    // One animation per channel.
    nlohmann::json& all = b.doc["animations"][0];
    const char* names[] = {"Grow", "Slide", "Run"};
    nlohmann::json split = nlohmann::json::array();
    for (size_t i = 0; i < 3; ++i) {
        nlohmann::json channel = all["channels"][i];
        // A sampler index counts within its own animation. After the split each animation holds a
        // single sampler, so "Run", which pointed at sampler 2, must point at 0.
        channel["sampler"] = 0;
        split.push_back({{"name", names[i]}, {"samplers", {all["samplers"][i]}}, {"channels", {channel}}});
    }
    b.doc["animations"] = split;
    return b;
}

struct AnimationCase {
    const char* name;
    std::vector<std::string> arguments;
    // The longest chosen animation sets the count: duration × fps, plus one for the frame at time
    // 0. "Slide" gives 2 × 2 + 1 = 5 and "Run" gives 3 × 2 + 1 = 7.
    uint32_t frameCount;     // at 2 fps
    float scaleAtEnd;        // node 0, from Grow
    float slideAtEnd;        // node 1, from Slide
    float runAtEnd;          // node 0, from Run
    bool warnsOfRun;
};

class GltfAnimations : public GltfImport, public ::testing::WithParamInterface<AnimationCase> {};

TEST_P(GltfAnimations, PlayTogetherOnOneTimeline) {
    const AnimationCase& c = GetParam();
    std::vector<std::string> arguments{"--fps", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolRun run = importGlb(threeAnimations(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // This has to stop the test on failure, because the last frame looked up below is derived from
    // the expected count.
    ASSERT_EQ(scene().playback.frameCount, c.frameCount);
    const uint32_t last = c.frameCount - 1;
    // A shorter animation holds its last pose to the end.
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(last)[0].x, c.scaleAtEnd, 1e-5f);
    EXPECT_NEAR(translationAt(1, last).x, c.slideAtEnd, 1e-5f);
    // Comparing the whole vector also shows that y and z stay at 0, so nothing but "Run" has moved
    // the node.
    EXPECT_NEAR(glm::length(translationAt(0, last) - Vec3(c.runAtEnd, 0, 0)), 0.0f, 1e-5f);
    // The comparison works both ways: the warning must appear when expected and must be absent
    // otherwise. Only the choice without arguments leaves "Run" out on its own account, so only
    // that one warns.
    EXPECT_EQ(run.err.find("animations[2] (Run) drives a node that animations[0] (Grow) drives too") != std::string::npos,
              c.warnsOfRun)
        << run.err;
}

// By default "Grow" and "Slide" play and "Run" is left out, since "Grow" already drives node 0. An
// explicit choice is taken as given, by index or by name, and a node without a chosen animation
// keeps its rest pose: scale 1 or x = 0.
INSTANTIATE_TEST_SUITE_P(
    Choices, GltfAnimations,
    ::testing::Values(AnimationCase{"Default", {}, 5, 3, 4, 0, true},
                      AnimationCase{"All", {"--animation", "all"}, 7, 3, 4, 6, false},
                      AnimationCase{"OneByIndex", {"--animation", "2"}, 7, 1, 0, 6, false},
                      AnimationCase{"TwoByName", {"--animation", "Slide", "--animation", "Run"}, 7, 1, 4, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The list mixes a name with an index, "Run" and 1 for "Slide". The same file is imported twice
// with different choices, so models 0 and 1 come from the first import and models 2 and 3 from the
// second, each with its own animation.
TEST_F(GltfImport, SceneDescriptionChoosesAnimationsByList) {
    test::writeFile(dir / "clips.glb", threeAnimations().glb());
    test::writeFile(dir / "scene.json", std::string(R"({"theme": "Logo", "playback": {"fps": 2, "frameCount": 7},
        "imports": [{"file": "clips.glb", "animation": ["Run", 1]}, {"file": "clips.glb", "animation": "all"}]})"));
    const ToolRun run = packFile(dir / "scene.json");
    ASSERT_EQ(run.status, 0) << run.err;
    test::readBack(test::readBytes(out().string()), settings);
    ASSERT_EQ(scene().models.size(), 4u);
    EXPECT_NEAR(translationAt(0, 6).x, 6.0f, 1e-5f);
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(6)[0].x, 1.0f, 1e-5f);  // Grow left out
    // "Slide" ends at 2 s, which is frame 4, so frame 6 reads the pose it holds.
    EXPECT_NEAR(translationAt(1, 6).x, 4.0f, 1e-5f);
    EXPECT_NEAR(scene().models[2]->localTransform.lookup(6)[0].x, 3.0f, 1e-5f);  // all: Grow plays
}

// ---- orientation ----

TEST_F(GltfImport, YUpBecomesZUpWithTheFilesCamerasAndLights) {
    // The turn takes (x, y, z) to (x, -z, y). The mesh at (0, 2, 0) lands on (0, 0, 2), the camera
    // at (0, 0, 10) on (0, -10, 0), and its view along -z becomes +y.
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}, {"translation", {0, 2, 0}}});
    b.doc["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.5}}}}};
    b.addNode({{"camera", 0}, {"translation", {0, 0, 10}}});  // in front, looking at the front (-Z)
    b.doc["extensions"]["KHR_lights_punctual"]["lights"] = {{{"type", "directional"}}};
    // The quaternion is stored x, y, z, w and means -90° about x. It turns the light's own
    // direction, -z, to -y, straight down in glTF, so the way back to the light is +y there and +z
    // after the turn.
    b.addNode({{"rotation", {-0.7071068, 0, 0, 0.7071068}}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
    ASSERT_EQ(importGlb(b).status, 0);
    SceneTables& t = scene();
    // The world matrix is worked out by this call, so it has to come before worldMatrix is read.
    t.models[0]->update(0);
    EXPECT_NEAR(glm::length(Vec3(t.models[0]->worldMatrix[3]) - Vec3(0, 0, 2)), 0.0f, 1e-5f) << "glTF's up is +z";
    const CameraState c = t.cameras[0]->stateAt(0);
    EXPECT_NEAR(glm::length(c.position - Vec3(0, -10, 0)), 0.0f, 1e-5f) << "glTF's front is -y";
    EXPECT_NEAR(glm::length(normalise(c.direction) - Vec3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(c.up - Vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(Vec3(t.lights[0]->position.lookup(0)) - Vec3(0, 0, 1)), 0.0f, 1e-5f) << "the sun above";
}

TEST_F(GltfImport, LogoThemeShowsAnImportUprightAndFillingTheView) {
    GltfBuilder b;
    // A post 0.6 wide and 3 high, standing on glTF's y.
    std::vector<float> positions;
    // The three bits of the corner number choose x, y and z. Corner 5, binary 101, is (0.3, 0,
    // 0.3).
    for (int corner = 0; corner < 8; ++corner)
        positions.insert(positions.end(), {corner & 1 ? 0.3f : -0.3f, corner & 2 ? 3.0f : 0.0f, corner & 4 ? 0.3f : -0.3f});
    // Two triangles for each of the six sides, wound counter-clockwise as seen from outside, so
    // the generated normals point outwards.
    const std::vector<uint16_t> indices{0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                        2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    b.addNode({{"mesh", b.addMesh({{{"attributes", {{"POSITION", b.addFloats(positions, "VEC3")}}},
                                    {"indices", b.addIndices(indices)}}})}});
    ASSERT_EQ(importGlb(b, {"--background", "0,0,1"}).status, 0);
    buildRenderableModels();
    constexpr uint32_t kSize = 64;
    test::HeadlessContext context(kSize, kSize);
    ASSERT_TRUE(context.initialised());
    // With a scripted clock the drawn frame doesn't depend on how long the test takes to get here.
    test::InstalledScriptedClock now{1000};
    Theme_Logo theme;  // writes the defaults, which the package's settings then change
    writeSetting(settingsRoot(), Theme_Logo::kSizeSetting, readSetting(settings, Theme_Logo::kSizeSetting));
    writeSetting(settingsRoot(), Theme_Logo::kSpeedSetting, 0);
    theme.initialise();
    theme.frame();
    const Coverage c = coverage(context, kSize);
    EXPECT_GE(c.rows, 0.7f) << "the post fills most of the view height";
    // The limit is 63/64, so at least one row must stay background. A post cut off at the top and
    // the bottom would cover all 64 rows and fail.
    EXPECT_LE(c.rows, 1.0f - 1.0f / kSize) << "and stays inside it";
    // The post is a fifth as wide as it is high. The factor 0.6 leaves room for its depth and the
    // perspective, while a post lying on its side would cover more columns than rows.
    EXPECT_LT(c.columns, c.rows * 0.6f) << "it stands upright";
}

// ---- framing ----

TEST_F(GltfImport, GeneratedCameraFramesEveryFrameFromALittleAbove) {
    GltfBuilder b;
    const int node = b.addNode({{"mesh", b.addSquareMesh()}});
    b.addChannel(node, "translation", {0, 1}, {0, 0, 0, 12, 0, 0});  // moves far to the side
    ASSERT_EQ(importGlb(b, {"--fps", "1", "--background", "0,0,1"}).status, 0);
    const CameraState front = scene().cameras[0]->stateAt(0);
    // The reversed direction points from the scene back to the camera, so a positive z puts the
    // camera above. 0.2 is the sine of about 11.5°.
    EXPECT_GT(normalise(-front.direction).z, 0.2f) << "looks down a little";
    EXPECT_GT(std::abs(normalise(front.direction).x), 0.3f) << "from the side of the front";
    buildRenderableModels();
    constexpr uint32_t kSize = 64;
    test::HeadlessContext context(kSize, kSize);
    ASSERT_TRUE(context.initialised());
    for (uint32_t frame : {0u, 1u}) {
        renderScene(frame);
        // 0.04 of 64 columns is 2.56, so at least three must be covered. A camera framed on frame
        // 0 alone could miss the square in frame 1, where it has moved 12 units.
        EXPECT_GT(coverage(context, kSize).columns, 0.04f) << "frame " << frame << " shows the square";
    }
}

// A cylinder 200 units high whose armature root scales it by 1/100, as
// rigs exported in centimetres are: it shows 2 units high.
GltfBuilder scaledRig() {
    GltfBuilder b;
    std::vector<float> positions;
    std::vector<uint8_t> joints;
    std::vector<float> weights;
    std::vector<uint16_t> indices;
    const int sides = 8;
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s < sides; ++s) {
            const float a = glm::two_pi<float>() * float(s) / sides;
            // The minus before the sine makes the ring run counter-clockwise seen from above. The
            // triangles below depend on this to face outwards.
            positions.insert(positions.end(), {40.0f * std::cos(a), 200.0f * float(r), -40.0f * std::sin(a)});
            joints.insert(joints.end(), {0, 0, 0, 0});
            weights.insert(weights.end(), {1, 0, 0, 0});
        }
    for (uint16_t s = 0; s < sides; ++s) {
        // The remainder closes the ring: side 7 joins vertex 7 to vertex 0.
        const uint16_t n = uint16_t((s + 1) % sides);
        indices.insert(indices.end(), {s, n, uint16_t(n + sides), s, uint16_t(n + sides), uint16_t(s + sides)});
    }
    const int mesh = b.addMesh({{{"attributes",
                                  {{"POSITION", b.addFloats(positions, "VEC3")},
                                   {"JOINTS_0", b.addJoints(joints)},
                                   {"WEIGHTS_0", b.addFloats(weights, "VEC4")}}},
                                 {"indices", b.addIndices(indices)}}});
    const int root = b.addNode({{"name", "Armature"}, {"scale", {0.01, 0.01, 0.01}}});
    // Without inverse bind matrices glTF takes the identity, so the joint's own transform is
    // applied to the positions unchanged and 200 units become 2.
    b.doc["skins"] = {{{"joints", {root}}}};
    // The mesh node is not a child of the armature, so the 1/100 scale can reach the mesh only
    // through the joint.
    b.addNode({{"mesh", mesh}, {"skin", 0}});
    return b;
}

TEST_F(GltfImport, SkinnedBoundsComeFromSkinnedPositions) {
    ASSERT_EQ(importGlb(scaledRig(), {"--background", "0,0,1"}).status, 0);
    // In the mesh node's own (glTF, Y-up) space, where the themes measure it.
    const Box& box = scene().geometries[0]->boundingBox;
    // A box taken from the stored positions would be 200 high, a hundred times too much.
    EXPECT_NEAR(box.maximum.y - box.minimum.y, 2.0f, 1e-3f) << "the themes measure the skinned mesh";
    const CameraState front = scene().cameras[0]->stateAt(0);
    // (0, 0, 1) is the middle of the 2 unit high rig once it stands on z. A camera framed on the
    // unscaled mesh would be far more than 10 units away.
    EXPECT_LT(glm::length(front.position - Vec3(0, 0, 1)), 10.0f);
    EXPECT_LT(front.farDistance, 20.0f);
    buildRenderableModels();
    constexpr uint32_t kSize = 64;
    test::HeadlessContext context(kSize, kSize);
    ASSERT_TRUE(context.initialised());
    renderScene(0);
    EXPECT_GT(coverage(context, kSize).rows, 0.5f) << "the rig fills the view, not a speck of it";
}

} // namespace
} // namespace vantolux
