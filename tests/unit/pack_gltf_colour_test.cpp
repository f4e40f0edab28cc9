// What an imported glTF surface looks like on screen: shininess, colour
// spaces, base colour with and without textures, alpha modes, vertex colours,
// unlit materials, texture transforms and coordinate sets, light exposure.
// Each scene is one square seen straight on by its own orthographic camera,
// so a point (x, y) of the square, -1 to 1, is a known pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "pack/PackCommand.h"
#include "pack/gltf/PngBytes.h"
#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "support/GltfBuilder.h"
#include "support/HeadlessContext.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::GltfBuilder;

constexpr uint32_t kSize = 32;

class GltfLook : public ::testing::Test {
protected:
    test::SceneGuard guard;
    fs::path dir;
    SettingsNode settings;
    PackageLayout layout;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vantolux-gltf-look-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A camera on +z looking at the square at the origin, seeing -1 to 1.
    static GltfBuilder squareScene() {
        GltfBuilder b;
        b.doc["cameras"] = {{{"type", "orthographic"},
                             {"orthographic", {{"xmag", 1}, {"ymag", 1}, {"znear", 0.1}, {"zfar", 100}}}}};
        b.addNode({{"camera", 0}, {"translation", {0, 0, 10}}});
        return b;
    }
    // A directional light shining from `towards` (the direction to the light).
    static void addSun(GltfBuilder& b, Vec3 towards, double intensity = 1.0) {
        // The light shines down its node's -z: turn +z onto `towards`.
        towards = normalise(towards);
        const Vec3 axis = glm::cross(Vec3(0, 0, 1), towards);
        const float angle = std::acos(std::clamp(towards.z, -1.0f, 1.0f));
        const Vec3 a = glm::length(axis) > 1e-6f ? normalise(axis) * std::sin(angle / 2) : Vec3(0.0f);
        if (!b.doc.contains("extensions")) b.doc["extensions"]["KHR_lights_punctual"]["lights"] = json::array();
        json& lights = b.doc["extensions"]["KHR_lights_punctual"]["lights"];
        lights.push_back({{"type", "directional"}, {"intensity", intensity}});
        b.addNode({{"rotation", {a.x, a.y, a.z, std::cos(angle / 2)}},
                   {"extensions", {{"KHR_lights_punctual", {{"light", lights.size() - 1}}}}}});
    }

    test::ToolRun import(const GltfBuilder& b) {
        test::writeFile(dir / "model.glb", b.glb());
        const fs::path out = dir / "out.pkg";
        test::ToolRun run = test::runTool(pack::runPack, {(dir / "model.glb").string(), "-o", out.string(), "--raw"});
        if (run.status == 0) layout = test::readBack(test::readBytes(out.string()), settings);
        return run;
    }
};

// Renders the imported scene at frame 0 and reads it back.
class Picture {
public:
    Picture() : context_(kSize, kSize) {
        // Compressed, texels would come back rounded and blurred across blocks.
        OpenGL::enabled().ARB_texture_compression = false;
        buildRenderableModels();
        renderScene(0);
        pixels_ = context_.pixels();
    }
    bool ready() const { return context_.initialised(); }
    // The pixel showing point (x, y) of the square.
    test::Rgba at(float x, float y) const {
        const auto column = uint32_t(std::clamp((x + 1.0f) * 0.5f * kSize, 0.0f, kSize - 1.0f));
        const auto row = uint32_t(std::clamp((1.0f - y) * 0.5f * kSize, 0.0f, kSize - 1.0f));
        return context_.pixelIn(pixels_, column, row);
    }

private:
    test::HeadlessContext context_;
    std::vector<uint8_t> pixels_;
};

void expectNear(const test::Rgba& actual, int r, int g, int b, int tolerance = 4) {
    EXPECT_NEAR(actual.r, r, tolerance) << "red";
    EXPECT_NEAR(actual.g, g, tolerance) << "green";
    EXPECT_NEAR(actual.b, b, tolerance) << "blue";
}

// A matt material (no highlight) of this base colour factor, plus `extra`.
json matt(std::vector<double> factor, json extra = json::object()) {
    json m = {{"pbrMetallicRoughness", {{"baseColorFactor", factor}, {"metallicFactor", 0}, {"roughnessFactor", 1}}}};
    m.update(extra);
    return m;
}
json unlit(std::vector<double> factor) {
    return matt(factor, {{"extensions", {{"KHR_materials_unlit", json::object()}}}});
}
// Lit at 37° from the normal: diffuse 0.8 and the stage's ambient 0.2 show
// a surface at its own colour.
const Vec3 kSideSun(0, 0.6f, 0.8f);

// 8 × 8 texels in blocks of 2 × 2: block (column, row) has red 40 + 60 column
// and green 40 + 60 row. A sample inside a block is that block's colour
// however the texture is filtered.
std::vector<uint8_t> blockImage() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) rgba.insert(rgba.end(), {uint8_t(40 + 60 * (x / 2)), uint8_t(40 + 60 * (y / 2)), 128, 255});
    return pack::gltf::pngBytes(8, 8, rgba);
}

TEST_F(GltfLook, ShininessIsOnTheAuthoredScaleSmoothAboveRough) {
    GltfBuilder b = squareScene();
    for (double roughness : {0.0, 0.4, 0.5, 0.7, 1.0})
        b.addMaterial({{"pbrMetallicRoughness", {{"metallicFactor", 0}, {"roughnessFactor", roughness}}}});
    for (int m = 0; m < 5; ++m) b.addNode({{"mesh", b.addSquareMesh(m)}, {"translation", {0, 0, -m}}});
    ASSERT_EQ(import(b).status, 0);
    SceneTables& t = scene();
    ASSERT_EQ(t.materials.size(), 5u);
    for (size_t m = 0; m < 5; ++m) {
        const float shininess = t.materials[m]->shininess.lookup(0);
        EXPECT_GT(shininess, 0.0f) << "material " << m;
        EXPECT_LE(shininess, 1.0f) << "material " << m;
        if (m > 0) {
            EXPECT_LT(shininess, t.materials[m - 1]->shininess.lookup(0)) << "material " << m;
        }
    }
}

TEST_F(GltfLook, HalfRoughSurfaceHasNoHighlightAwayFromTheMirrorDirection) {
    GltfBuilder b = squareScene();
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"metallicFactor", 0}, {"roughnessFactor", 0.5}}}});
    b.addNode({{"mesh", b.addSquareMesh(material)}});
    // Light at 60° from the normal: the highlight's half vector is 30° off.
    addSun(b, Vec3(0, 0.866f, 0.5f));
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    // White: diffuse 0.5 plus the stage's ambient 0.2; a highlight of
    // exponent 30 adds under 1 %.
    expectNear(picture.at(0, 0), 179, 179, 179);
}

// Alpha modes and base colours, over a green board behind the square.
struct AlphaCase {
    const char* name;
    json material;
    int r, g, b;
};

class GltfAlpha : public GltfLook, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(GltfAlpha, SquareOverGreenBoard) {
    GltfBuilder b = squareScene();
    json material = GetParam().material;
    if (material.contains("texture")) {
        // A plain texture of display grey 128.
        const std::vector<uint8_t> grey = pack::gltf::pngBytes(2, 2, {128, 128, 128, 255, 128, 128, 128, 255,
                                                                      128, 128, 128, 255, 128, 128, 128, 255});
        material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", b.addImage(grey)}};
        material.erase("texture");
    }
    const int board = b.addMaterial(matt({0, 1, 0, 1}));
    b.addNode({{"mesh", b.addSquareMesh(board)}, {"translation", {0, 0, -1}}, {"scale", {2, 2, 1}}});
    b.addNode({{"mesh", b.addSquareMesh(b.addMaterial(material))}});
    addSun(b, kSideSun);
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    expectNear(picture.at(0, 0), GetParam().r, GetParam().g, GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GltfAlpha,
    ::testing::Values(
        AlphaCase{"OpaqueIgnoresAlpha", matt({0, 0, 1, 0.5}), 0, 0, 255},
        AlphaCase{"BlendedWithoutTexture", matt({0, 0, 1, 0.5}, {{"alphaMode", "BLEND"}}), 0, 128, 128},
        AlphaCase{"MaskBelowCutoff", matt({0, 0, 1, 0.4}, {{"alphaMode", "MASK"}}), 0, 255, 0},
        AlphaCase{"MaskAboveCutoff", matt({0, 0, 1, 0.6}, {{"alphaMode", "MASK"}}), 0, 0, 255},
        AlphaCase{"MaskOwnCutoff", matt({0, 0, 1, 0.6}, {{"alphaMode", "MASK"}, {"alphaCutoff", 0.7}}), 0, 255, 0},
        // Linear 0.214 is display 0.5.
        AlphaCase{"LinearFactorShownInDisplayValues", matt({0.214, 0.214, 0.214, 1}), 128, 128, 128},
        // Texel 128 is linear 0.216; times 0.214 that is display 61.
        AlphaCase{"FactorTintsTexture", matt({1, 0.214, 0, 1}, {{"texture", true}}), 128, 61, 0},
        AlphaCase{"FactorAlphaBlendsTexture", matt({1, 1, 1, 0.5}, {{"texture", true}, {"alphaMode", "BLEND"}}), 64, 192, 64},
        AlphaCase{"FactorAlphaOfOpaqueTextureIgnored", matt({1, 1, 1, 0.5}, {{"texture", true}}), 128, 128, 128}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GltfLook, LightColourIsLinear) {
    GltfBuilder b = squareScene();
    b.addNode({{"mesh", b.addSquareMesh(b.addMaterial(matt({1, 1, 1, 1})))}});
    addSun(b, Vec3(0, 0, 1));
    b.doc["extensions"]["KHR_lights_punctual"]["lights"][0]["color"] = {0.214, 0.214, 0.214};
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    // Display 0.5 from the light and the stage's ambient 0.2.
    expectNear(picture.at(0, 0), 179, 179, 179);
}

TEST_F(GltfLook, UnlitShowsItsBaseColourAndTextureWhateverTheLight) {
    GltfBuilder b = squareScene();
    const int plain = b.addMaterial(unlit({0.214, 0, 1, 1}));
    json textured = unlit({1, 0.214, 1, 1});
    textured["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", b.addImage(blockImage())}};
    // Left half plain, right half textured; a lit square beside them keeps
    // lighting and colour state from an earlier draw in play.
    b.addNode({{"mesh", b.addSquareMesh(plain)}, {"translation", {-0.5, 0, 0}}, {"scale", {0.5, 1, 1}}});
    b.addNode({{"mesh", b.addSquareMesh(b.addMaterial(textured))}, {"translation", {0.5, 0, 0}}, {"scale", {0.5, 1, 1}}});
    addSun(b, Vec3(0, 0.9f, 0.1f), 0.3);
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    expectNear(picture.at(-0.5f, 0.5f), 128, 0, 255);
    // The right square's upper-left block (40, 40, 128), its green times 0.214.
    expectNear(picture.at(0.15f, 0.75f), 40, 14, 128, 5);
}

// KHR_texture_transform: the square's (u, v) run from its upper left corner;
// each case names where four points of the square land in the block image.
struct TransformCase {
    const char* name;
    json transform;
    std::array<Vec3, 4> points;  // u, v of the square → expected block column, row in z as column * 4 + row
};

class GltfTextureTransform : public GltfLook, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(GltfTextureTransform, ShowsTheRightBlocks) {
    GltfBuilder b = squareScene();
    json material = unlit({1, 1, 1, 1});
    material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", b.addImage(blockImage())},
                                                            {"extensions", {{"KHR_texture_transform", GetParam().transform}}}};
    b.addNode({{"mesh", b.addSquareMesh(b.addMaterial(material))}});
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    for (const Vec3& p : GetParam().points) {
        const int column = int(p.z) / 4, row = int(p.z) % 4;
        SCOPED_TRACE("u " + std::to_string(p.x) + ", v " + std::to_string(p.y));
        expectNear(picture.at(p.x * 2 - 1, 1 - p.y * 2), 40 + 60 * column, 40 + 60 * row, 128, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfTextureTransform,
    ::testing::Values(
        // The extension's own example: the lower left quadrant, turned a
        // quarter clockwise: (u, v) → (v / 2, 1 - u / 2).
        TransformCase{"LowerLeftQuadrantTurned", {{"offset", {0, 1}}, {"rotation", 1.57079632679}, {"scale", {0.5, 0.5}}},
                      {Vec3(0.25f, 0.25f, 0 * 4 + 3), Vec3(0.75f, 0.25f, 0 * 4 + 2), Vec3(0.25f, 0.75f, 1 * 4 + 3),
                       Vec3(0.75f, 0.75f, 1 * 4 + 2)}},
        TransformCase{"OffsetInV", {{"offset", {0, 0.5}}, {"scale", {0.5, 0.5}}},
                      {Vec3(0.25f, 0.25f, 0 * 4 + 2), Vec3(0.75f, 0.25f, 1 * 4 + 2), Vec3(0.25f, 0.75f, 0 * 4 + 3),
                       Vec3(0.75f, 0.75f, 1 * 4 + 3)}},
        TransformCase{"ScaleOnly", {{"scale", {0.5, 0.5}}},
                      {Vec3(0.25f, 0.25f, 0 * 4 + 0), Vec3(0.75f, 0.25f, 1 * 4 + 0), Vec3(0.25f, 0.75f, 0 * 4 + 1),
                       Vec3(0.75f, 0.75f, 1 * 4 + 1)}},
        // (u, v) → (v, 1 - u).
        TransformCase{"RotationOnly", {{"offset", {0, 1}}, {"rotation", 1.57079632679}},
                      {Vec3(0.125f, 0.125f, 0 * 4 + 3), Vec3(0.625f, 0.125f, 0 * 4 + 1), Vec3(0.125f, 0.625f, 2 * 4 + 3),
                       Vec3(0.625f, 0.625f, 2 * 4 + 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The square with texture coordinate set 0 all zero and set 1 the usual ones.
int squareWithTwoSets(GltfBuilder& b, int material) {
    json p = {{"attributes",
               {{"POSITION", b.addFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
                {"NORMAL", b.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                {"TEXCOORD_0", b.addFloats({0, 0, 0, 0, 0, 0, 0, 0}, "VEC2")},
                {"TEXCOORD_1", b.addFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2")}}},
              {"indices", b.addIndices({0, 1, 2, 0, 2, 3})},
              {"material", material}};
    return b.addMesh(json::array({p}));
}

class GltfTexCoordSet : public GltfLook, public ::testing::WithParamInterface<json> {};

TEST_P(GltfTexCoordSet, TextureReadsTheSetItNames) {
    GltfBuilder b = squareScene();
    json material = unlit({1, 1, 1, 1});
    json info = GetParam();
    info["index"] = b.addImage(blockImage());
    material["pbrMetallicRoughness"]["baseColorTexture"] = info;
    b.addNode({{"mesh", squareWithTwoSets(b, b.addMaterial(material))}});
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    expectNear(picture.at(-0.75f, 0.75f), 40, 40, 128, 6);
    expectNear(picture.at(0.75f, -0.75f), 220, 220, 128, 6);
}

INSTANTIATE_TEST_SUITE_P(Sets, GltfTexCoordSet,
                         ::testing::Values(json{{"texCoord", 1}},
                                           json{{"texCoord", 0}, {"extensions", {{"KHR_texture_transform", {{"texCoord", 1}}}}}}));

// COLOR_0 multiplies the base colour.
TEST_F(GltfLook, VertexColoursMultiplyTheBaseColour) {
    GltfBuilder b = squareScene();
    const auto square = [&](int material, std::vector<float> colours, float x) {
        json p = {{"attributes",
                   {{"POSITION", b.addFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
                    {"NORMAL", b.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                    {"COLOR_0", b.addFloats(colours, "VEC4")}}},
                  {"indices", b.addIndices({0, 1, 2, 0, 2, 3})},
                  {"material", material}};
        b.addNode({{"mesh", b.addMesh(json::array({p}))}, {"translation", {x, 0.5, 0}}, {"scale", {0.25, 0.5, 1}}});
    };
    const std::vector<float> white(16, 1.0f);
    std::vector<float> grey;
    for (int i = 0; i < 4; ++i) grey.insert(grey.end(), {0.214f, 0.214f, 0.214f, 1});
    // Red on the left (vertices 0 and 3), blue on the right.
    const std::vector<float> redToBlue{1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1};
    square(b.addMaterial(matt({0.214, 0.214, 0.214, 1})), white, -0.75f);  // grey stays grey
    square(b.addMaterial(matt({1, 1, 1, 1})), grey, -0.25f);               // white turned grey
    square(b.addMaterial(unlit({1, 1, 1, 1})), redToBlue, 0.25f);         // unlit: exactly the colours
    square(b.addMaterial(matt({1, 1, 1, 1})), redToBlue, 0.75f);          // lit: an approximation
    addSun(b, kSideSun);
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    expectNear(picture.at(-0.75f, 0.5f), 128, 128, 128);
    expectNear(picture.at(-0.25f, 0.5f), 128, 128, 128);
    expectNear(picture.at(0.03f, 0.5f), 240, 0, 15, 16);
    expectNear(picture.at(0.47f, 0.5f), 15, 0, 240, 16);
    const test::Rgba left = picture.at(0.53f, 0.5f), right = picture.at(0.97f, 0.5f);
    EXPECT_GT(left.r, left.b + 60) << "red side";
    EXPECT_GT(right.b, right.r + 60) << "blue side";
    EXPECT_LT(left.g, 20);
}

// Photometric intensities: one exposure for the whole file, the strongest
// light full at the scene's centre, the others in proportion.
struct ExposureCase {
    const char* name;
    std::vector<json> lights;  // light with a "translation" for its node (point lights) or "towards" (suns)
    int grey;
};

class GltfExposure : public GltfLook, public ::testing::WithParamInterface<ExposureCase> {};

TEST_P(GltfExposure, GreySquareAtTheCentre) {
    GltfBuilder b = squareScene();
    b.addNode({{"mesh", b.addSquareMesh(b.addMaterial(matt({0.214, 0.214, 0.214, 1})))}});
    for (json light : GetParam().lights) {
        if (light.contains("towards")) {
            const json& t = light["towards"];
            addSun(b, Vec3(t[0].get<float>(), t[1].get<float>(), t[2].get<float>()), light["intensity"].get<double>());
            continue;
        }
        json& lights = b.doc["extensions"]["KHR_lights_punctual"]["lights"];
        if (lights.is_null()) lights = json::array();
        const json translation = light["translation"];
        light.erase("translation");
        lights.push_back(light);
        b.addNode({{"translation", translation}, {"extensions", {{"KHR_lights_punctual", {{"light", lights.size() - 1}}}}}});
    }
    ASSERT_EQ(import(b).status, 0);
    Picture picture;
    ASSERT_TRUE(picture.ready());
    expectNear(picture.at(0.03f, 0.03f), GetParam().grey, GetParam().grey, GetParam().grey, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, GltfExposure,
    ::testing::Values(
        // Display grey 0.5 × (light + the stage's ambient 0.2).
        ExposureCase{"OneSunFull", {json{{"towards", {0, 0, 1}}, {"intensity", 683}}}, 153},
        // Far off, so that the square's corners, where the light is
        // computed, see it as its centre does: 5435100 cd at 40 units is
        // 3397 lux, as 54351 cd (a 1000 W lamp) at 4 units.
        ExposureCase{"OnePointLightFull", {json{{"type", "point"}, {"intensity", 5435100}, {"translation", {0, 0, 40}}}}, 152},
        // 683 lux at 0.4 of full, and half of that head-on: 0.4 + 0.5.
        ExposureCase{"TwoSunsKeepTheirRatio",
                     {json{{"towards", {0, 0.9165, 0.4}}, {"intensity", 683}}, json{{"towards", {0, 0, 1}}, {"intensity", 341.5}}},
                     140},
        // 3397 lux at the centre from the lamp: the sun gives a fifth.
        ExposureCase{"PointLightAndSun",
                     {json{{"type", "point"}, {"intensity", 5435100}, {"translation", {0, 0, 40}}},
                      json{{"towards", {0, 0, 1}}, {"intensity", 683}}},
                     177}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantolux
