// glTF files imported by vantolux-pack: the hierarchy and its transforms,
// sampled animation, skins deforming on screen, materials, cameras, lights,
// the default stage, external files, and every kind of bad input refused
// with its JSON path and no output left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "pack/PackCommand.h"
#include "pack/gltf/GltfFile.h"
#include "pack/gltf/PngBytes.h"
#include "render/Renderer.h"
#include "support/GltfBuilder.h"
#include "support/GltfImportFixture.h"
#include "support/HeadlessContext.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;
using test::GltfBuilder;
using test::ToolRun;

using test::GltfImport;

// glm indexes a matrix by column first, so the reported element is column, then row. Each element
// has its own EXPECT, so one run lists all that differ.
void expectMatrixNear(const Matrix& actual, const Matrix& expected) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "element " << c << "," << r;
}

// The matrix is relative to the parent. Only a root's contains the turn to Z-up, so tests put kZUp
// in front of the expected matrix for roots and leave it out for children.
Matrix localAt(Model& model, uint32_t frame) { return model.localTransform.lookup(frame); }

// The turn every root gets: glTF's +y up becomes the runtime's +z up.
const Matrix kZUp = glm::rotate(Matrix(1.0f), glm::radians(90.0f), Vec3(1, 0, 0));

TEST_F(GltfImport, NodesBecomeModelsWithTheirParentsAndTransforms) {
    GltfBuilder b;
    const int mesh = b.addSquareMesh();
    // The quaternion is stored x, y, z, w, so this one is 90° about y. Giving translation,
    // rotation and scale in one node checks the order in which they are combined.
    const int root = b.addNode({{"translation", {1, 2, 3}}, {"rotation", {0, 0.7071068, 0, 0.7071068}}, {"scale", {2, 2, 2}}, {"mesh", mesh}});
    // glTF stores matrices column by column, so the translation (5, 6, 7) is in the last four
    // numbers.
    const std::vector<float> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // The false keeps the node out of the scene's list of roots. It is reached through its
    // parent's children instead, and a node reached twice is refused.
    const int child = b.addNode({{"matrix", m}, {"mesh", mesh}}, false);
    b.doc["nodes"][root]["children"] = {child};
    const ToolRun run = importGlb(b);
    ASSERT_EQ(run.status, 0) << run.err;
    SceneTables& t = scene();
    ASSERT_EQ(t.models.size(), 2u);
    EXPECT_EQ(t.models[0]->parent, -1);
    EXPECT_EQ(t.models[1]->parent, 0);
    EXPECT_EQ(t.models[0]->children, std::vector<uint32_t>{1});
    const Matrix expected = glm::translate(Matrix(1.0f), Vec3(1, 2, 3)) *
                            glm::rotate(Matrix(1.0f), glm::radians(90.0f), Vec3(0, 1, 0)) * glm::scale(Matrix(1.0f), Vec3(2));
    // The root is translation × rotation × scale with the turn in front. The child's matrix must
    // come through unchanged, because it inherits the turn from its parent and would otherwise be
    // turned twice.
    expectMatrixNear(localAt(*t.models[0], 0), kZUp * expected);
    expectMatrixNear(localAt(*t.models[1], 0), glm::translate(Matrix(1.0f), Vec3(5, 6, 7)));
    // Nothing animates the node, so a single key covers the whole timeline.
    EXPECT_EQ(t.models[0]->localTransform.keys().size(), 1u);
    // One geometry shared by both nodes that show the mesh.
    EXPECT_EQ(t.geometries.size(), 1u);
    EXPECT_EQ(t.models[0]->geometry, 0);
    EXPECT_EQ(t.models[1]->geometry, 0);
    // No camera and no light in the file: a framing camera and a key light.
    EXPECT_EQ(t.cameras.size(), 1u);
    ASSERT_EQ(t.lights.size(), 1u);
    EXPECT_EQ(t.lights[0]->type, uint32_t(Light::kDirectional));
    // Neither a title nor a frame rate was given on the command line, so these are the defaults.
    EXPECT_EQ(t.playback.title, "model");
    EXPECT_EQ(t.playback.framesPerSecond, 30u);
}

struct InterpolationCase {
    const char* name;
    const char* interpolation;
    // Each cubic key is an in-tangent, a value and an out-tangent of three floats each, so two
    // keys take 18 floats against 6 for the other modes.
    std::vector<float> values;  // per key (three per key for a cubic spline)
    uint32_t frame;
    float expectedX;
};

class GltfInterpolation : public GltfImport, public ::testing::WithParamInterface<InterpolationCase> {};

// At 3 fps the frames fall at 0, 1/3, 2/3 and 1 s, between and on the keys at 0 and 1 s. Only x is
// compared, as the root's turn about x leaves it alone.
TEST_P(GltfInterpolation, TranslationIsSampledPerFrame) {
    const InterpolationCase& c = GetParam();
    GltfBuilder b;
    const int node = b.addNode({{"mesh", b.addSquareMesh()}});
    b.addChannel(node, "translation", {0, 1}, c.values, c.interpolation);
    ASSERT_EQ(importGlb(b, {"--fps", "3"}).status, 0);
    EXPECT_EQ(scene().playback.frameCount, 4u);  // 1 s × 3 fps, plus one
    EXPECT_NEAR(localAt(*scene().models[0], c.frame)[3].x, c.expectedX, 1e-4f);
}

// A step holds the earlier key until the next one is reached: frame 2, at 2/3 s, still gives 0,
// and frame 3, exactly on the second key, gives 3. The cubic case gives about 0.778 at frame 1,
// where linear gives 1, so the two modes can't be mistaken for each other.
INSTANTIATE_TEST_SUITE_P(
    Modes, GltfInterpolation,
    ::testing::Values(InterpolationCase{"Linear", "LINEAR", {0, 0, 0, 3, 0, 0}, 1, 1.0f},
                      InterpolationCase{"Step", "STEP", {0, 0, 0, 3, 0, 0}, 2, 0.0f},
                      InterpolationCase{"StepLastKey", "STEP", {0, 0, 0, 3, 0, 0}, 3, 3.0f},
                      // Zero tangents: 3 × (3u² - 2u³) at u = 1/3.
                      InterpolationCase{"CubicSpline", "CUBICSPLINE", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}, 1,
                                        3.0f * (3.0f / 9 - 2.0f / 27)}),
    [](const auto& info) { return std::string(info.param.name); });

// With w = 0 the translation drops out, and normalising removes any scale, which leaves only the
// rotation's effect on the x axis.
Vec3 rotatedX(const Matrix& m) { return normalise(Vec3(m * Vec4(1, 0, 0, 0))); }

TEST_F(GltfImport, RotationTurnsThroughHalfATurnWithoutFlipping) {
    GltfBuilder b;
    const int node = b.addNode({{"mesh", b.addSquareMesh()}});
    // A quaternion holds the sine and cosine of half the angle. At 340° the half angle is 170°, so
    // w is negative, a sign the sampling has to carry through.
    const auto aboutY = [](float degrees) {
        const float h = glm::radians(degrees) / 2;
        return std::vector<float>{0, std::sin(h), 0, std::cos(h)};
    };
    std::vector<float> values;
    // Neighbouring keys are 170° apart, less than half a turn, so the short way between them is
    // the intended one. Going straight from 0° to 340° would turn 20° backwards instead.
    for (float d : {0.0f, 170.0f, 340.0f}) {
        const auto q = aboutY(d);
        values.insert(values.end(), q.begin(), q.end());
    }
    b.addChannel(node, "rotation", {0, 1, 2}, values);
    ASSERT_EQ(importGlb(b, {"--fps", "4"}).status, 0);
    // 2 s at 4 fps, plus one.
    ASSERT_EQ(scene().playback.frameCount, 9u);
    // Frame f is at f / 4 s; the angle grows by 170° a second, through 180°.
    for (uint32_t f = 0; f < 9; ++f) {
        const float degrees = 170.0f * float(f) / 4.0f;
        // In glTF's own Y-up frame, before the root's turn to Z-up.
        const Vec3 x = rotatedX(glm::inverse(kZUp) * localAt(*scene().models[0], f));
        // Turning +x about y by an angle d gives (cos d, 0, -sin d). Frame 8 is at 340°, so x is
        // about 0.94 and z about 0.34. Checking both components at each frame shows a flip between
        // keys as well as at them.
        EXPECT_NEAR(x.x, std::cos(glm::radians(degrees)), 1e-3f) << "frame " << f;
        EXPECT_NEAR(x.z, -std::sin(glm::radians(degrees)), 1e-3f) << "frame " << f;
    }
}

TEST_F(GltfImport, ChosenAnimationAndEqualFramesMerged) {
    GltfBuilder b;
    const int node = b.addNode({{"mesh", b.addSquareMesh()}});
    b.addChannel(node, "translation", {0, 1, 2}, {0, 0, 0, 0, 0, 0, 2, 0, 0});
    // "Take" is the name of the animation that the builder writes. An unknown name, as in the last
    // line of the test, makes the tool fail instead of importing a scene at rest.
    ASSERT_EQ(importGlb(b, {"--fps", "2", "--animation", "Take"}).status, 0);
    const auto& keys = scene().models[0]->localTransform.keys();
    // 2 s at 2 fps is five frames. x is 0 at frames 0, 1 and 2, then 1 and 2, so the first three
    // share a key and the last two have their own.
    ASSERT_EQ(keys.size(), 3u);  // frames 0-2 rest, then 3 and 4 move
    EXPECT_EQ(keys[0].firstFrame, 0u);
    EXPECT_EQ(keys[0].lastFrame, 2u);
    EXPECT_EQ(importGlb(b, {"--animation", "Walk"}).status, 1);
}

TEST_F(GltfImport, CamerasOfBothKindsFollowTheirNodes) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    // The perspective camera has no zfar, which glTF allows, so the importer must find a far
    // distance itself. The orthographic one gives zfar, and that value must be kept.
    b.doc["cameras"] = {{{"type", "perspective"}, {"name", "Wide"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.5}}}},
                        {{"type", "orthographic"}, {"orthographic", {{"xmag", 4}, {"ymag", 3}, {"znear", 0.1}, {"zfar", 50}}}}};
    b.addNode({{"camera", 0}, {"translation", {0, 0, 10}}});
    // Turned 90° about y: looks down -x.
    b.addNode({{"camera", 1}, {"name", "Side"}, {"translation", {10, 0, 0}}, {"rotation", {0, 0.7071068, 0, 0.7071068}}});
    ASSERT_EQ(importGlb(b).status, 0);
    SceneTables& t = scene();
    ASSERT_EQ(t.cameras.size(), 2u);
    const CameraState p = t.cameras[0]->stateAt(0);
    // A camera's own name comes first. The second camera has none, so it takes the name of its
    // node, "Side".
    EXPECT_EQ(t.cameras[0]->name, "Wide");
    EXPECT_NE(p.perspective, 0);
    // glTF gives the vertical angle in radians and the runtime keeps degrees: 0.8 becomes about
    // 45.8.
    EXPECT_NEAR(p.fieldOfView, glm::degrees(0.8f), 1e-3f);
    EXPECT_NEAR(p.nearDistance, 0.5f, 1e-6f);
    EXPECT_GT(p.farDistance, 10.0f);  // from the bounds: the square is 10 away
    EXPECT_NEAR(glm::length(p.position - Vec3(0, -10, 0)), 0.0f, 1e-5f);  // turned to Z-up with the scene
    EXPECT_NEAR(glm::length(normalise(p.direction) - Vec3(0, 1, 0)), 0.0f, 1e-5f);
    const CameraState o = t.cameras[1]->stateAt(0);
    EXPECT_EQ(t.cameras[1]->name, "Side");
    EXPECT_EQ(o.perspective, 0);
    // The orthographic view is stored as a distance and an angle, not as a height. The distance
    // times the tangent of half the angle is half the view's height, which must equal ymag.
    EXPECT_NEAR(o.orthoDistance * std::tan(glm::radians(o.fieldOfView) / 2), 3.0f, 1e-4f);
    // The camera looks along -x, the axis of the root's turn, so the turn changes its up vector
    // but not its direction.
    EXPECT_NEAR(glm::length(normalise(o.direction) - Vec3(-1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(o.up - Vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(o.farDistance, 50.0f);
}

TEST_F(GltfImport, PunctualLightsOfEachKind) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    b.doc["extensionsUsed"] = {"KHR_lights_punctual"};
    b.doc["extensions"]["KHR_lights_punctual"]["lights"] = {
        {{"type", "directional"}, {"color", {1, 0.5, 0}}, {"intensity", 2}},
        {{"type", "point"}, {"intensity", 4}, {"range", 10}},
        {{"type", "spot"}, {"intensity", 1}, {"spot", {{"innerConeAngle", 0.2}, {"outerConeAngle", 0.4}}}}};
    // The three nodes share one place and one rotation, so differences between the imported lights
    // come from their kinds. The rotation is -90° about x, which turns a light's own -z direction
    // to -y.
    for (int i = 0; i < 3; ++i)
        b.addNode({{"translation", {0, 5, 0}}, {"rotation", {-0.7071068, 0, 0, 0.7071068}},  // looks down
                   {"extensions", {{"KHR_lights_punctual", {{"light", i}}}}}});
    ASSERT_EQ(importGlb(b).status, 0);
    SceneTables& t = scene();
    ASSERT_EQ(t.lights.size(), 3u);
    EXPECT_EQ(t.lights[0]->type, uint32_t(Light::kDirectional));
    // Linear 0.5 is display 0.735; the sun is the strongest light: full.
    EXPECT_NEAR(glm::length(t.lights[0]->diffuse.lookup(0) - Colour(1, 0.7354f, 0, 1)), 0.0f, 1e-3f);
    // A directional light keeps the direction towards it in its position, marked by w = 0. The
    // point light below has w = 1, which makes its position a place.
    const Vec4 towards = t.lights[0]->position.lookup(0);
    EXPECT_NEAR(glm::length(Vec3(towards) - Vec3(0, 0, 1)), 0.0f, 1e-5f);  // glTF's up is +z
    EXPECT_EQ(towards.w, 0.0f);
    EXPECT_EQ(t.lights[1]->type, uint32_t(Light::kPoint));
    // The node stands 5 up glTF's y, which is 5 up z after the turn.
    EXPECT_NEAR(glm::length(t.lights[1]->position.lookup(0) - Vec4(0, 0, 5, 1)), 0.0f, 1e-5f);
    // At the range of 10 the quadratic term is 0.9999 × 100 = 99.99, which divides the light by
    // about a hundred.
    EXPECT_NEAR(t.lights[1]->quadraticAttenuation.lookup(0), 0.9999f, 1e-5f);  // 1 % left at the range
    EXPECT_EQ(t.lights[2]->type, uint32_t(Light::kSpot));
    // The cutoff comes from the outer cone angle, 0.4 radians or about 22.9°, not from the inner
    // one.
    EXPECT_NEAR(t.lights[2]->spotCutoff.lookup(0), glm::degrees(0.4f), 1e-3f);
    EXPECT_NEAR(t.lights[2]->spotExponent.lookup(0), 16.0f, 1e-3f);
    // The direction the light shines in is the opposite of the directional light's position, which
    // points back at the light.
    EXPECT_NEAR(glm::length(t.lights[2]->spotDirection.lookup(0) - Vec3(0, 0, -1)), 0.0f, 1e-5f);
}

TEST_F(GltfImport, TexturedBlendedAndUnlitMaterials) {
    GltfBuilder b;
    // 2 × 2 pixels of four bytes, all 200, so the alpha is 200 as well. That matters below, where
    // the material must still not count as blended.
    const std::vector<uint8_t> png = pack::gltf::pngBytes(2, 2, std::vector<uint8_t>(16, 200));
    const int texture = b.addImage(png);
    nlohmann::json material = nlohmann::json::parse(R"({"doubleSided": true, "pbrMetallicRoughness": {"baseColorTexture":
        {"index": 0, "extensions": {"KHR_texture_transform": {"offset": [0.5, 0], "scale": [2, 2]}}}}})");
    // The index in the JSON text only holds the place. The one that counts is the one returned by
    // addImage.
    material["pbrMetallicRoughness"]["baseColorTexture"]["index"] = texture;
    const int textured = b.addMaterial(material);
    const int blended = b.addMaterial({{"alphaMode", "BLEND"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 0.5}}}}});
    const int unlit = b.addMaterial({{"extensions", {{"KHR_materials_unlit", nlohmann::json::object()}}}});
    b.addNode({{"mesh", b.addSquareMesh(textured)}});
    b.addNode({{"mesh", b.addSquareMesh(blended)}});
    b.addNode({{"mesh", b.addSquareMesh(unlit)}});
    PackageLayout layout;
    // The file is packed and read back step by step, because the test needs the layout with its
    // texture records, and importGlb returns only the outcome of the run.
    test::writeFile(dir / "model.glb", b.glb());
    ASSERT_EQ(packFile(dir / "model.glb").status, 0);
    layout = test::readBack(test::readBytes(out().string()), settings);
    SceneTables& t = scene();
    ASSERT_EQ(t.materials.size(), 3u);
    const int32_t image = t.materials[0]->textures[Material::kDiffuseLayer];
    // The value becomes an index into the texture records below, so a missing texture must stop
    // the test here.
    ASSERT_GE(image, 0);
    EXPECT_EQ(layout.textureRecords[size_t(image)].image, png);  // embedded as it came
    // The image has an alpha of 200 throughout, but a glTF material without an alphaMode is opaque
    // and its alpha is ignored.
    EXPECT_FALSE(t.materials[0]->isBlended());
    const Matrix uv = t.materials[0]->textureMatrices[Material::kDiffuseLayer].lookup(0);
    // The scale is applied before the offset: 1 × 2 + 0.5 = 2.5. The other order would give 3.
    EXPECT_NEAR((uv * Vec4(1, 1, 0, 1)).x, 2.5f, 1e-5f);
    // glTF sets doubleSided on the material, while the runtime keeps it on the model that uses the
    // material.
    EXPECT_TRUE(t.models[0]->twoSided);
    // The blended colour is in a texel of its own, lit white.
    EXPECT_TRUE(t.materials[1]->isBlended());
    EXPECT_EQ(t.materials[1]->diffuse.lookup(0), Colour(1.0f));
    // Unlit: no lit colour; the vertex colours (the emission) carry it.
    EXPECT_EQ(t.materials[2]->diffuse.lookup(0), Colour(0, 0, 0, 1));
    EXPECT_FALSE(t.models[0]->vertexColours);
    EXPECT_TRUE(t.models[2]->vertexColours);
}

// A cylinder along y from 0 to 2 with a bone at its foot and one at its
// middle; the second bone turns the upper half down to +x.
GltfBuilder bendingCylinder(bool bend) {
    GltfBuilder b;
    std::vector<float> positions, normals;
    std::vector<uint8_t> joints;
    std::vector<float> weights;
    std::vector<uint16_t> indices;
    // Nine rings lie 0.25 apart from y = 0 to 2, close enough together for the middle to bend
    // smoothly.
    const int sides = 12, rings = 9;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const float a = glm::two_pi<float>() * float(s) / sides, y = 2.0f * float(r) / (rings - 1);
            positions.insert(positions.end(), {0.2f * std::cos(a), y, -0.2f * std::sin(a)});
            normals.insert(normals.end(), {std::cos(a), 0, -std::sin(a)});
            joints.insert(joints.end(), {0, 1, 0, 0});
            // The second bone's weight rises from 0 at y = 0.75 to 1 at y = 1.25. The ring at y =
            // 1 gets 0.5 from each bone, and the two weights add up to 1 at each ring.
            const float upper = std::clamp((y - 0.75f) / 0.5f, 0.0f, 1.0f);
            weights.insert(weights.end(), {1 - upper, upper, 0, 0});
        }
    // Each pass joins ring r to ring r + 1, so it stops one ring short of the top. The remainder
    // on the side number closes the ring.
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const uint16_t a = uint16_t(r * sides + s), c = uint16_t(r * sides + (s + 1) % sides);
            indices.insert(indices.end(), {a, c, uint16_t(c + sides), a, uint16_t(c + sides), uint16_t(a + sides)});
        }
    const int mesh = b.addMesh({{{"attributes",
                                  {{"POSITION", b.addFloats(positions, "VEC3")},
                                   {"NORMAL", b.addFloats(normals, "VEC3")},
                                   {"JOINTS_0", b.addJoints(joints)},
                                   {"WEIGHTS_0", b.addFloats(weights, "VEC4")}}},
                                 {"indices", b.addIndices(indices)}}});
    const int root = b.addNode({{"name", "Root"}});
    // The bone sits at y = 1, the height about which the upper half turns. It hangs under the root
    // bone and is therefore not a root of the scene.
    const int middle = b.addNode({{"name", "Middle"}, {"translation", {0, 1, 0}}}, false);
    b.doc["nodes"][root]["children"] = {middle};
    // The second matrix moves down by 1, undoing the bone's own place at y = 1. At rest bone and
    // inverse bind cancel, and the cylinder keeps its modelled shape.
    b.doc["skins"] = {{{"joints", {root, middle}},
                       {"inverseBindMatrices", b.addFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                                            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}, "MAT4")}}};
    // The mesh node stands elsewhere: glTF ignores its transform for a skinned mesh.
    b.addNode({{"mesh", mesh}, {"skin", 0}, {"translation", {5, 0, 0}}});
    // The last key is -90° about z, which takes +y to +x. A point on the axis at y = 1.8 is 0.8
    // above the bone, so it ends at (0.8, 1), the point the test looks at.
    if (bend) b.addChannel(middle, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, -0.7071068f, 0.7071068f});
    b.doc["cameras"] = {{{"type", "orthographic"}, {"orthographic", {{"xmag", 2.5}, {"ymag", 2.5}, {"znear", 0.1}, {"zfar", 100}}}}};
    // Centred on y = 1 with a half height of 2.5, the view runs from -1.5 to 3.5 in y and from
    // -2.5 to 2.5 in x, so both poses fit in it.
    b.addNode({{"camera", 0}, {"translation", {0, 1, 10}}});
    return b;
}

TEST_F(GltfImport, SkinnedCylinderBendsWithItsBonesOnScreen) {
    // At 1 fps the two keys become the two frames: 0 upright, 1 fully bent.
    ASSERT_EQ(importGlb(bendingCylinder(true), {"--fps", "1"}).status, 0);
    buildRenderableModels();
    SceneTables& t = scene();
    ASSERT_EQ(t.geometries.size(), 1u);
    EXPECT_TRUE(t.geometries[0]->meshFrames[0].mesh->skinned);

    constexpr uint32_t kSize = 64;
    test::HeadlessContext context(kSize, kSize);
    ASSERT_TRUE(context.initialised());
    // Rows: y = 1 + 2.5 * (1 - 2 (row + 0.5) / 64) in world units; columns likewise in x.
    const auto covered = [&](float x, float y) {
        const uint32_t column = uint32_t((x / 2.5f + 1.0f) * 0.5f * kSize);
        const uint32_t row = uint32_t((1.0f - (y - 1.0f) / 2.5f) * 0.5f * kSize);
        const test::Rgba p = context.pixel(column, row);
        // The colours must average more than 60 a channel, so a dark background counts as empty.
        return p.r + p.g + p.b > 3 * 60;
    };
    renderScene(0);
    // This also shows that the mesh node's own offset is ignored: moved by 5 in x, the cylinder
    // would lie outside a view that ends at 2.5.
    EXPECT_TRUE(covered(0.0f, 1.8f)) << "the upright cylinder reaches up";
    EXPECT_FALSE(covered(0.8f, 1.0f));
    EXPECT_TRUE(covered(0.0f, 0.3f));
    renderScene(1);
    EXPECT_FALSE(covered(0.0f, 1.8f)) << "the upper half turned away";
    EXPECT_TRUE(covered(0.8f, 1.0f)) << "the upper half lies along +x";
    EXPECT_TRUE(covered(0.0f, 0.3f)) << "the foot stays";
}

TEST_F(GltfImport, LargePrimitivesAreSplitAndClosedMeshesCastShadows) {
    GltfBuilder b;
    // 300 × 300 quads with vertices of their own: 360000 vertices.
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // The number of vertices so far, three floats each, is the index of this quad's first
            // corner.
            const uint32_t base = uint32_t(positions.size() / 3);
            positions.insert(positions.end(), {float(x), float(y), 0, float(x + 1), float(y), 0, float(x + 1), float(y + 1), 0,
                                               float(x), float(y + 1), 0});
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    const int view = b.addView(indices.data(), indices.size() * 4);
    // 5125 is glTF's code for unsigned 32-bit integers. The indices run up to 359999, past what 16
    // bits can hold, so the builder's 16-bit helper won't do here.
    const int index = b.addAccessor(view, 5125, indices.size(), "SCALAR");
    b.addNode({{"mesh", b.addMesh({{{"attributes", {{"POSITION", b.addFloats(positions, "VEC3")}}}, {"indices", index}}})}});
    // A cube of 24 vertices (split for flat normals): closed once welded.
    std::vector<float> cube;
    // Faces 0 and 1 lie on x, 2 and 3 on y, 4 and 5 on z, the even one of each pair on the
    // positive side.
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float sign = face % 2 ? -1.0f : 1.0f;
        for (int corner = 0; corner < 4; ++corner) {
            Vec3 p;
            p[axis] = sign;
            const float u = (corner == 1 || corner == 2) ? 1.0f : -1.0f, v = corner >= 2 ? 1.0f : -1.0f;
            // Multiplying by the sign mirrors the corners on the negative faces. Without it those
            // three faces would wind inwards and their normals would point into the cube.
            p[(axis + 1) % 3] = u * sign;
            p[(axis + 2) % 3] = v;
            cube.insert(cube.end(), {p.x, p.y, p.z});
        }
    }
    std::vector<uint16_t> cubeIndices;
    for (uint16_t f = 0; f < 6; ++f)
        cubeIndices.insert(cubeIndices.end(), {uint16_t(4 * f), uint16_t(4 * f + 1), uint16_t(4 * f + 2), uint16_t(4 * f),
                                               uint16_t(4 * f + 2), uint16_t(4 * f + 3)});
    b.addNode({{"mesh", b.addMesh({{{"attributes", {{"POSITION", b.addFloats(cube, "VEC3")}}}, {"indices", b.addIndices(cubeIndices)}}})}});
    ASSERT_EQ(importGlb(b).status, 0);
    const Mesh& grid = *scene().geometries[0]->meshFrames[0].mesh;
    size_t vertices = 0, triangles = 0;
    for (const SubMesh& s : grid.subMeshes) {
        // No piece may hold more than 65535 vertices or triangles, and the sums after the loop
        // show that splitting neither loses nor repeats a triangle.
        EXPECT_LE(s.vertices.size(), 65535u);
        EXPECT_LE(s.indices.size() / 3, 65535u);
        EXPECT_EQ(s.materialSlot, 0u);
        vertices += s.vertices.size();
        triangles += s.indices.size() / 3;
    }
    EXPECT_GE(grid.subMeshes.size(), 6u);
    // 90000 quads make 180000 triangles, and three corners for each make 540000 vertices.
    EXPECT_EQ(vertices, 540000u);  // no normals given: every triangle gets flat corners of its own
    EXPECT_EQ(triangles, 180000u);
    // The box must span the whole grid, not just one of the pieces it was split into.
    EXPECT_EQ(grid.boundingBox.maximum, Vec3(300, 300, 0));
    EXPECT_FALSE(scene().models[0]->castsShadows);  // an open sheet
    const Mesh& box = *scene().geometries[1]->meshFrames[0].mesh;
    ASSERT_EQ(box.subMeshes.size(), 1u);
    // Edges are found by position, so the faces' separate corners count as one. Twelve triangles
    // have 36 sides, and each edge is shared by two: 18.
    EXPECT_EQ(box.subMeshes[0].edges.size(), 18u);  // 12 cube edges and 6 face diagonals
    // Two different triangles at each edge is what makes the mesh closed, and so able to cast a
    // shadow. The sheet above has a rim where the second one is missing.
    for (const Edge& e : box.subMeshes[0].edges) EXPECT_NE(e.triangleA, e.triangleB);
    EXPECT_TRUE(scene().models[1]->castsShadows);
}

TEST_F(GltfImport, GltfWithExternalBufferAndImage) {
    GltfBuilder b;
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    b.addNode({{"mesh", b.addSquareMesh(material)}});
    const std::vector<uint8_t> png = pack::gltf::pngBytes(1, 1, {10, 20, 30, 255});
    // The URI is percent-encoded and the file on disk has a real space in its name, so the
    // importer has to decode the one to find the other.
    b.doc["images"] = {{{"uri", "textures/skin%20one.png"}}};
    b.doc["textures"] = {{{"source", 0}}};
    fs::create_directories(dir / "textures");
    test::writeFile(dir / "textures" / "skin one.png", png);
    test::writeFile(dir / "model.bin", b.bin);
    // The JSON names model.bin as its buffer, so the file written just before must lie beside it
    // under that name.
    test::writeFile(dir / "model.gltf", b.gltf("model.bin"));
    const ToolRun run = packFile(dir / "model.gltf", {"--theme", "movie", "--title", "Walker"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PackageLayout layout = test::readBack(test::readBytes(out().string()), settings);
    ASSERT_EQ(layout.textureRecords.size(), 1u);
    // The image goes into the package byte for byte, without being decoded and encoded again.
    EXPECT_EQ(layout.textureRecords[0].image, png);
    EXPECT_EQ(layout.themeSelector, uint32_t(pack::kThemeMovie));
    EXPECT_EQ(scene().playback.title, "Walker");
    // The Movie theme gets a framing camera and one that orbits.
    ASSERT_EQ(scene().cameras.size(), 2u);
    EXPECT_GT(scene().cameras[1]->keys.keys().size(), 100u);
    // The partial file must be gone after a successful run too, not only after a refused one.
    EXPECT_FALSE(fs::exists(dir / "out.pkg.part"));
}

TEST_F(GltfImport, SceneDescriptionImportsModelsAfterItsOwnRecords) {
    GltfBuilder b;
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0, 1, 0, 1}}}}});
    // The parent has no mesh and only carries the translation, yet it must still become a model so
    // that its child has something to hang on.
    const int parent = b.addNode({{"translation", {0, 1, 0}}});
    const int child = b.addNode({{"mesh", b.addSquareMesh(material)}}, false);
    b.doc["nodes"][parent]["children"] = {child};
    test::writeFile(dir / "ship.glb", b.glb());
    test::writeFile(dir / "scene.json", std::string(R"({
        "theme": "Logo", "playback": {"fps": 10},
        "geometries": [{"primitive": {"type": "box"}}],
        "materials": [{"diffuse": [1, 0, 0]}],
        "models": [{"geometry": 0}],
        "imports": [{"file": "ship.glb", "transform": {"translate": [5, 0, 0]}}]})"));
    const ToolRun run = packFile(dir / "scene.json");
    ASSERT_EQ(run.status, 0) << run.err;
    test::readBack(test::readBytes(out().string()), settings);
    SceneTables& t = scene();
    // The scene's own box comes first as model 0. The ship's two nodes follow as models 1 and 2.
    ASSERT_EQ(t.models.size(), 3u);
    ASSERT_EQ(t.geometries.size(), 2u);
    EXPECT_EQ(t.models[0]->geometry, 0);
    EXPECT_EQ(t.models[1]->parent, -1);
    // Indices from the imported file are shifted past the records already there: parent 0 becomes
    // 1, and so do geometry 0 and material 0 in the checks below.
    EXPECT_EQ(t.models[2]->parent, 1);
    EXPECT_EQ(t.models[2]->geometry, 1);
    EXPECT_EQ(t.models[2]->materials, std::vector<uint32_t>{1});
    EXPECT_EQ(t.materials[1]->diffuse.lookup(0), Colour(0, 1, 0, 1));
    // The import's transform is written in the Z-up world, after the turn.
    expectMatrixNear(localAt(*t.models[1], 0),
                     glm::translate(Matrix(1.0f), Vec3(5, 0, 0)) * kZUp * glm::translate(Matrix(1.0f), Vec3(0, 1, 0)));

    // A mistake inside the imported file names the import and the glTF path.
    b.doc["meshes"][0]["primitives"][0]["indices"] = 40;
    test::writeFile(dir / "ship.glb", b.glb());
    // The first run left a package behind. Unless it is removed, the last check would find that
    // one and could not tell whether the refused run wrote anything.
    fs::remove(out());
    const ToolRun bad = packFile(dir / "scene.json");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("imports[0].file: '"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("meshes[0].primitives[0].indices: accessor 40 does not exist"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(out()));
}

// A model has room for one inverse bind matrix, but the two skins give the same joint different
// ones. The first skin uses the joint's own model, and the second gets an extra model to hold its
// matrix.
TEST_F(GltfImport, JointSharedBySkinsWithAnotherInverseBindGetsAHelperBone) {
    GltfBuilder b;
    const int joint = b.addNode({{"name", "Joint"}, {"translation", {0, 1, 0}}});
    const std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The identity with a translation of -1 in y, in glTF's column order.
    const std::vector<float> lowered{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    b.doc["skins"] = {{{"joints", {joint}}, {"inverseBindMatrices", b.addFloats(identity, "MAT4")}},
                      {{"joints", {joint}}, {"inverseBindMatrices", b.addFloats(lowered, "MAT4")}}};
    // Each mesh is a single triangle bound wholly to joint 0 of its skin. The weights are 2 rather
    // than 1, so the importer has to scale them to a sum of 1.
    for (int skin = 0; skin < 2; ++skin) {
        const int mesh = b.addMesh({{{"attributes",
                                      {{"POSITION", b.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
                                       {"JOINTS_0", b.addJoints({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                                       {"WEIGHTS_0", b.addFloats({2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, "VEC4")}}}}});
        b.addNode({{"mesh", mesh}, {"skin", skin}});
    }
    ASSERT_EQ(importGlb(b).status, 0);
    SceneTables& t = scene();
    ASSERT_EQ(t.models.size(), 4u);  // three nodes and one helper bone
    // As a child of the joint with an identity transform, the helper follows each move of the
    // joint and differs from it only in the inverse bind matrix.
    EXPECT_EQ(t.models[3]->parent, 0);
    expectMatrixNear(localAt(*t.models[3], 0), Matrix(1.0f));
    expectMatrixNear(t.models[0]->inverseBindMatrix, Matrix(1.0f));
    expectMatrixNear(t.models[3]->inverseBindMatrix, glm::translate(Matrix(1.0f), Vec3(0, -1, 0)));
    ASSERT_EQ(t.geometries.size(), 2u);
    const SubMesh& first = t.geometries[0]->meshFrames[0].mesh->subMeshes[0];
    const SubMesh& second = t.geometries[1]->meshFrames[0].mesh->subMeshes[0];
    // Bones are given as indices into the scene's models, not as positions in the skin's joint
    // list. Both vertices say joint 0 in the file, yet one gets model 0 and the other model 3.
    EXPECT_EQ(first.weights[0].bones[0], 0);
    EXPECT_EQ(second.weights[0].bones[0], 3);
    EXPECT_FLOAT_EQ(second.weights[0].weights[0], 1.0f);  // normalised
    // An influence with no weight is marked by -1 in place of a bone.
    EXPECT_EQ(second.weights[0].bones[1], -1);
}

struct ModeCase {
    const char* name;
    // The numbers are glTF's primitive modes: 0 for points, 1 for lines, 5 for a triangle strip
    // and 6 for a triangle fan.
    int mode;
    size_t triangles;
};

class GltfPrimitiveMode : public GltfImport, public ::testing::WithParamInterface<ModeCase> {};

// Each second triangle of a strip runs the other way round, so turning a strip into a list means
// swapping two of its corners. Simply taking 0 1 2 and 1 2 3 would make the second triangle face
// backwards.
TEST_P(GltfPrimitiveMode, StripsAndFansBecomeListsFacingTheSameWay) {
    GltfBuilder b;
    // Four points of a square facing +z, in strip order for a strip and
    // round the edge for a fan and for points.
    const bool strip = GetParam().mode == 5;
    const std::vector<float> square = strip ? std::vector<float>{-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}
                                            : std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    b.addNode({{"mesh", b.addMesh({{{"attributes", {{"POSITION", b.addFloats(square, "VEC3")}}}, {"mode", GetParam().mode}}})}});
    const ToolRun run = importGlb(b);
    ASSERT_EQ(run.status, 0) << run.err;
    const Mesh& mesh = *scene().geometries[0]->meshFrames[0].mesh;
    size_t triangles = 0;
    for (const SubMesh& s : mesh.subMeshes)
        for (size_t k = 0; k < s.indices.size(); k += 3) {
            ++triangles;
            const Vec3 a = s.vertices[s.indices[k]].position, c = s.vertices[s.indices[k + 1]].position,
                       d = s.vertices[s.indices[k + 2]].position;
            // The cross product of two sides points where the triangle faces. The vertices are
            // still in the file's own axes, as the turn to Z-up is in the model's matrix, so
            // facing the viewer means +z.
            EXPECT_GT(glm::cross(c - a, d - a).z, 0.0f) << "triangle " << k / 3;
            // No normals in the file: flat ones, facing the viewer.
            EXPECT_EQ(s.vertices[s.indices[k]].normal, Vec3(0, 0, 1));
        }
    // The count is needed beside the checks in the loop, which would all pass if no triangle were
    // produced.
    EXPECT_EQ(triangles, GetParam().triangles);
    // Points and lines don't make the import fail. The tool warns, and the node is kept as a model
    // without geometry, so its transform and children still work.
    if (GetParam().triangles == 0) {
        EXPECT_NE(run.err.find("points and lines are skipped"), std::string::npos) << run.err;
        EXPECT_EQ(scene().models[0]->geometry, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GltfPrimitiveMode,
                         ::testing::Values(ModeCase{"Strip", 5, 2}, ModeCase{"Fan", 6, 2}, ModeCase{"Points", 0, 0},
                                           ModeCase{"Lines", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadInputCase {
    const char* name;
    // Runs on a valid document with one square mesh at node 0, so what it changes is the only
    // thing wrong with the file.
    std::function<void(GltfBuilder&)> damage;
    // Only a part of the error output has to match. Most of the cases include the JSON path in it,
    // which ties the refusal to the right place in the document.
    std::string message;
    // Chooses between a .glb and a .gltf file, so that the checks are exercised through both ways
    // of reading one.
    bool binary = true;
};

class GltfBadInput : public GltfImport, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(GltfBadInput, RefusedWithItsPathAndNoOutput) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    GetParam().damage(b);
    const fs::path file = dir / (GetParam().binary ? "model.glb" : "model.gltf");
    if (GetParam().binary) test::writeFile(file, b.glb());
    else test::writeFile(file, b.gltf());
    test::writeFile(dir / "secret.bin", std::vector<uint8_t>(48, 0));
    const ToolRun run = packFile(file);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Neither the package nor its partial file may be left behind, whatever the stage at which the
    // input was refused.
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_FALSE(fs::exists(dir / "out.pkg.part"));
}

// A case needs its name for the test's title, the damage and the message. The long animation lasts
// 10000 s, which at the default 30 fps is 300001 frames, three times the limit of 100000.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfBadInput,
    ::testing::Values(
        BadInputCase{"NotAnObject", [](GltfBuilder& b) { b.doc = nlohmann::json::array(); }, "the glTF document is not a JSON object"},
        BadInputCase{"NoVersion", [](GltfBuilder& b) { b.doc.erase("asset"); }, "asset.version: missing: not a glTF 2.0 file"},
        BadInputCase{"Version1", [](GltfBuilder& b) { b.doc["asset"]["version"] = "1.0"; }, "asset.version: glTF 1.0 is not supported", false},
        BadInputCase{"AccessorPastView", [](GltfBuilder& b) { b.doc["accessors"][0]["count"] = 40; },
                     "meshes[0].primitives[0].attributes.POSITION: accessor 0 reads past buffer view 0"},
        BadInputCase{"ViewPastBuffer", [](GltfBuilder& b) { b.doc["bufferViews"][1]["byteLength"] = 4000; },
                     "meshes[0].primitives[0].attributes.NORMAL: buffer view 1 reaches past buffer 0"},
        BadInputCase{"MissingAccessor", [](GltfBuilder& b) { b.doc["meshes"][0]["primitives"][0]["indices"] = 17; },
                     "meshes[0].primitives[0].indices: accessor 17 does not exist"},
        BadInputCase{"IndexPastVertices",
                     [](GltfBuilder& b) {
                         // The square has four vertices, 0 to 3. The first two indices are valid,
                         // so the message must name the third, element 2.
                         const std::vector<uint16_t> bad{0, 1, 9};
                         b.doc["meshes"][0]["primitives"][0]["indices"] = b.addIndices(bad);
                     },
                     "meshes[0].primitives[0].indices: index 9 (element 2) is past the vertex count 4"},
        BadInputCase{"ShortVertexColours",
                     [](GltfBuilder& b) {
                         // Twelve floats read as VEC4 make three colours, one fewer than the four
                         // positions.
                         b.doc["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] = b.addFloats(std::vector<float>(12, 1.0f), "VEC4");
                     },
                     "meshes[0].primitives[0].attributes.COLOR_0: 3 elements, but POSITION has 4"},
        BadInputCase{"NanPosition",
                     [](GltfBuilder& b) {
                         // The bad number goes into the third of four points, so the message must
                         // say position 2, not the place among the floats.
                         const float nan = std::nanf("");
                         b.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] =
                             b.addFloats({0, 0, 0, 1, 0, 0, nan, 1, 0, 0, 1, 0}, "VEC3");
                     },
                     "attributes.POSITION: position 2 is not a finite number"},
        BadInputCase{"InfinitePosition",
                     [](GltfBuilder& b) {
                         b.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] =
                             b.addFloats({0, 0, 0, 1, 0, 0, 1, INFINITY, 0, 0, 1, 0}, "VEC3");
                     },
                     "position 2 is not a finite number"},
        BadInputCase{"Draco", [](GltfBuilder& b) { b.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"}; },
                     "extensionsRequired[0]: the file needs the extension \"KHR_draco_mesh_compression\""},
        BadInputCase{"Meshopt", [](GltfBuilder& b) { b.doc["extensionsRequired"] = {"KHR_lights_punctual", "EXT_meshopt_compression"}; },
                     "extensionsRequired[1]"},
        BadInputCase{"AbsoluteUri", [](GltfBuilder& b) { b.doc["images"] = {{{"uri", "/etc/passwd"}}}; },
                     "images[0].uri: URI \"/etc/passwd\" is an absolute path"},
        BadInputCase{"OtherScheme", [](GltfBuilder& b) { b.doc["images"] = {{{"uri", "http://example.invalid/a.png"}}}; },
                     "images[0].uri: URI \"http://example.invalid/a.png\" has the scheme \"http\""},
        BadInputCase{"LeavesFolder", [](GltfBuilder& b) { b.doc["images"] = {{{"uri", "a/../../secret.bin"}}}; },
                     "leaves the folder of the glTF file"},
        BadInputCase{"EscapedLeavesFolder", [](GltfBuilder& b) { b.doc["images"] = {{{"uri", "%2e%2e/x.png"}}}; },
                     "leaves the folder of the glTF file"},
        BadInputCase{"NotAnImage", [](GltfBuilder& b) {
                         // Twenty equal bytes carry neither a PNG nor a JPEG signature. The image
                         // is linked to the mesh's material through a valid texture, so only its
                         // content is at fault.
                         const std::vector<uint8_t> bytes(20, 7);
                         const int texture = b.addImage(bytes);
                         b.doc["meshes"][0]["primitives"][0]["material"] = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
                     },
                     "images[0]: not a complete PNG or JPEG image"},
        BadInputCase{"MissingBufferFile", [](GltfBuilder& b) { b.doc["buffers"] = {{{"uri", "gone.bin"}, {"byteLength", 4}}}; },
                     "File not found", false},
        BadInputCase{"ShortBuffer", [](GltfBuilder& b) { b.doc["buffers"] = {{{"byteLength", b.bin.size() + 100}}}; },
                     "byteLength", true},
        BadInputCase{"NodeTwice", [](GltfBuilder& b) { b.doc["scenes"][0]["nodes"].push_back(0); },
                     "scenes[0].nodes: node 0 is reached twice"},
        BadInputCase{"AnimationTooLong",
                     [](GltfBuilder& b) { b.addChannel(0, "translation", {0, 1e4f}, {0, 0, 0, 1, 0, 0}); },
                     "animations[0]: lasts 10000.000000 s, more than 100000 frames at 30 fps"},
        // 2^32 + 224 frames: refused the same way, not wrapped round to 225.
        BadInputCase{"AnimationBeyondAnyFrameCount",
                     [](GltfBuilder& b) { b.addChannel(0, "translation", {0, 143165584.0f}, {0, 0, 0, 1, 0, 0}); },
                     "animations[0]: lasts 143165584.000000 s, more than 100000 frames at 30 fps"},
        BadInputCase{"SkinJointOutside",
                     [](GltfBuilder& b) {
                         // The document has a single node, 0, so joint 7 can't be found. The mesh
                         // node is made to use the skin as well.
                         b.doc["skins"] = {{{"joints", {7}}}};
                         b.doc["nodes"][0]["skin"] = 0;
                     },
                     "skins[0].joints[0]: node 7 is not in the imported scene"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GltfImport, TruncatedGlbAndOversizedFilesAreRefused) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    std::vector<uint8_t> glb = b.glb();
    // The header still gives the full length, so cutting off ten bytes at the end makes the two
    // disagree.
    glb.resize(glb.size() - 10);
    test::writeFile(dir / "short.glb", glb);
    ToolRun run = packFile(dir / "short.glb");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("shorter than its header says"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out()));
    // The text stops after a comma with the object still open, so the error can't name a path
    // inside the document and says "(top level)" instead.
    test::writeFile(dir / "broken.gltf", std::string("{\"asset\": {\"version\": \"2.0\"}, "));
    run = packFile(dir / "broken.gltf");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.gltf: (top level): not valid JSON: "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out()));
    // A sparse file larger than the cap is refused before it is read.
    {
        // Seeking past the cap and writing one byte sets the size without writing the bytes
        // between. The right first four bytes make it look like a .glb, and the inner scope closes
        // the stream before the tool opens the file.
        std::ofstream big(dir / "big.glb", std::ios::binary);
        big.write("glTF", 4);
        big.seekp(std::streamoff(pack::gltf::kMaxGltfBytes + 1));
        big.put(0);
    }
    run = packFile(dir / "big.glb");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("larger than the import limit"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(GltfImport, UnknownOptionalExtensionWarnsOnce) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    // Extensions listed only as used are optional, so an unknown one is reported and the import
    // goes on. In extensionsRequired it would be refused. The second one is supported and must not
    // be mentioned.
    b.doc["extensionsUsed"] = {"EXT_future_thing", "KHR_materials_unlit"};
    const ToolRun run = importGlb(b);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: extension EXT_future_thing is not supported and is ignored"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("KHR_materials_unlit"), std::string::npos);
}

} // namespace
} // namespace vantolux
