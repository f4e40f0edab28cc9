// The authoring tool's scene description: every field reaches the package,
// defaults, conveniences, and errors that name their JSON path.
#include <gtest/gtest.h>
#include <png.h>

#include <glm/gtc/matrix_transform.hpp>

#include "pack/JsonField.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using pack::AuthoredScene;
using test::buildFromText;
using test::readBack;

// A folder with a small PNG (a.png) and JPEG (b.jpg) for texture records.
class ImageFolder {
public:
    ImageFolder() : png_("a.png") {
        png_.write(test::encodePng(2, 2, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(12, 200)));
        jpeg_ = std::filesystem::path(png_.path()).parent_path() / "b.jpg";
        test::writeBytes(jpeg_.string(), test::encodeJpeg(8, 8, 3, std::vector<uint8_t>(192, 90)));
    }
    std::filesystem::path folder() const { return std::filesystem::path(png_.path()).parent_path(); }
    std::vector<uint8_t> pngBytes() const { return png_.read(); }

private:
    test::TempFile png_;
    std::filesystem::path jpeg_;
};

const char* const kEveryField = R"({
  "theme": 7,
  "playback": {"fps": 24, "frameCount": 48, "pingPong": true, "shadowsUnavailable": true,
               "author": "Author", "web": "http://127.0.0.1/", "title": "Every Field", "reserved": [3, 4]},
  "background": {"image": true, "colour": [{"frames": [0, 9], "value": [0.1, 0.2, 0.3, 0.4]}]},
  "ambient": [{"frame": 5, "value": [0.5, 0.6, 0.7]}],
  "reservedFloat": 2.5,
  "showShadowVolumes": true,
  "textures": [
    {"image": "a.png", "download": "http://127.0.0.1/a.png", "opaque": false, "formatTag": "abcd"},
    {"image": "b.jpg"}
  ],
  "geometries": [{
    "meshFrames": [
      {"frames": [0, 23], "mesh": {"skinned": true, "boundingBox": [-1, -2, -3, 1, 2, 3], "boundingRadius": 9,
        "subMeshes": [{
          "vertices": [{"position": [0, 0, 0], "normal": [0, 0, 1], "colour": [1, 2, 3, 4], "texCoord": [0.25, 0.75]},
                       [1, 0, 0, 0, 1, 0, 0.5, 0.5], [0, 1, 0]],
          "indices": [0, 1, 2],
          "edges": [[0, 0, 0, 1], [0, 0, 2, 0]],
          "weights": [{"bones": [0, 1], "weights": [0.75, 0.25]}, {"bones": [1]},
                      {"bones": [-1, 0, 1, 0], "weights": [0, 1, 0, 0]}],
          "reservedVertices": [[5, 6, 7]],
          "materialSlot": 3,
          "boundingBox": [0, 0, 0, 1, 1, 0],
          "boundingRadius": 0.5
        }]}},
      {"frame": 24, "mesh": {"subMeshes": []}}
    ],
    "boundingBox": [-4, -5, -6, 4, 5, 6],
    "boundingRadius": 11
  }],
  "materials": [{
    "textures": [1, -1, 0, 1, -1, -1, 0, -1],
    "textureMatrices": [null, [{"frames": [1, 2], "value": [1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1]}]],
    "shininess": [{"frames": [0, 47], "value": 0.25}],
    "reservedColour": [0.1, 0.1, 0.1, 0.1],
    "specular": [0.9, 0.8, 0.7, 0.6],
    "diffuse": [0.6, 0.5, 0.4],
    "ambient": [0.3, 0.2, 0.1, 1],
    "reservedScalar": 42,
    "wireframe": true, "twoSided": true, "flat": true
  }],
  "cameras": [{"name": "Cam", "keys": [{"frames": [0, 47], "value": {
      "direction": [0, -1, 0], "position": [1, 2, 3], "up": [0, 0, 1], "fieldOfView": 30, "perspective": false,
      "padding": [7, 8, 9], "nearDistance": 0.5, "farDistance": 50, "orthoDistance": 6}}]}],
  "lights": [{"castsShadows": true, "type": "spot", "position": [1, 2, 3], "diffuse": [0.5, 0.5, 0.5],
     "specular": [0.25, 0.25, 0.25, 1], "constantAttenuation": 0.5, "linearAttenuation": 0.125,
     "quadraticAttenuation": 0.0625, "spotDirection": [0, -1, 0], "spotExponent": 8, "spotCutoff": 30}],
  "models": [
    {"materials": [0, 0], "children": [1], "reserved": [99], "inverseBindMatrix": {"translate": [1, 0, 0]},
     "bindShapeMatrix": {"scale": 2}, "pivotMatrix": {"rotate": {"axis": [0, 0, 1], "degrees": 90}},
     "localTransform": [{"frames": [0, 10], "value": {"translate": [0, 1, 0]}},
                        {"frames": [11, 47], "value": {"translate": [0, 2, 0]}}],
     "geometry": 0, "vertexColours": true, "receivesShadows": true, "castsShadows": true, "depthWrite": false,
     "depthTest": false, "twoSided": true, "late": true, "lighting": false, "parent": -1, "reservedWord": 77},
    {"parent": 0}
  ],
  "settings": {"kind": 0, "children": {
     "Int": -5, "Str": "text", "Odd": {"kind": 5, "value": "five"},
     "Interior": {"kind": 2, "value": "s", "children": {"Leaf": {"value": 3}}}}}
})";

Matrix translation(float x, float y, float z) { return glm::translate(Matrix(1.0f), Vec3(x, y, z)); }

void expectMatrixNear(const Matrix& actual, const Matrix& expected) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "element " << c * 4 + r;
}

class PackJson : public ::testing::Test {
protected:
    test::SceneGuard guard;
};

TEST_F(PackJson, EveryFieldReachesThePackageAndReadsBack) {
    ImageFolder images;
    AuthoredScene authored;
    buildFromText(kEveryField, authored, images.folder());
    const std::vector<uint8_t> package = pack::packageBytes(authored);
    SettingsNode settings;
    const PackageLayout layout = readBack(package, settings);
    const SceneTables& s = scene();

    EXPECT_EQ(layout.themeSelector, 7u);
    EXPECT_EQ(layout.size, package.size());
    const Playback& p = s.playback;
    EXPECT_EQ(p.framesPerSecond, 24u);
    EXPECT_EQ(p.frameCount, 48u);
    EXPECT_TRUE(p.pingPong);
    EXPECT_TRUE(p.shadowsUnavailable);
    EXPECT_EQ(p.author, "Author");
    EXPECT_EQ(p.web, "http://127.0.0.1/");
    EXPECT_EQ(p.title, "Every Field");
    EXPECT_EQ(p.reserved0, 3);
    EXPECT_EQ(p.reserved1, 4);

    EXPECT_TRUE(s.background.image);
    ASSERT_EQ(s.background.colour.keys().size(), 1u);
    EXPECT_EQ(s.background.colour.keys()[0].lastFrame, 9u);
    EXPECT_EQ(s.background.colour.keys()[0].value, Colour(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_EQ(s.ambient.keys().size(), 1u);
    EXPECT_EQ(s.ambient.keys()[0].firstFrame, 5u);
    EXPECT_EQ(s.ambient.keys()[0].lastFrame, 5u);
    EXPECT_EQ(s.ambient.keys()[0].value, Colour(0.5f, 0.6f, 0.7f, 1.0f));  // alpha left out: 1
    EXPECT_EQ(s.reservedFloat, 2.5f);
    EXPECT_TRUE(s.showShadowVolumes);

    ASSERT_EQ(layout.textureRecords.size(), 2u);
    const TextureRecord& png = layout.textureRecords[0];
    EXPECT_EQ(png.downloadAddress, "http://127.0.0.1/a.png");
    EXPECT_FALSE(png.opaque);
    EXPECT_EQ(std::string(png.formatTag.begin(), png.formatTag.end()), "abcd");
    EXPECT_EQ(png.image, images.pngBytes());
    EXPECT_EQ(s.textures[0]->width, 2u);  // decoded as a PNG: only "JPEG" picks the JPEG decoder
    EXPECT_TRUE(layout.textureRecords[1].isJpeg());
    EXPECT_TRUE(layout.textureRecords[1].opaque);
    EXPECT_EQ(s.textures[1]->width, 8u);

    ASSERT_EQ(s.geometries.size(), 1u);
    const Geometry& g = *s.geometries[0];
    EXPECT_EQ(g.boundingBox.minimum, Vec3(-4, -5, -6));
    EXPECT_EQ(g.boundingBox.maximum, Vec3(4, 5, 6));
    EXPECT_EQ(g.boundingRadius, 11.0f);
    ASSERT_EQ(g.meshFrames.size(), 2u);
    EXPECT_EQ(g.meshFrames[0].firstFrame, 0u);
    EXPECT_EQ(g.meshFrames[0].lastFrame, 23u);
    EXPECT_EQ(g.meshFrames[1].firstFrame, 24u);
    EXPECT_EQ(g.meshFrames[1].lastFrame, 24u);
    EXPECT_TRUE(g.meshFrames[1].mesh->subMeshes.empty());
    const Mesh& mesh = *g.meshFrames[0].mesh;
    EXPECT_TRUE(mesh.skinned);
    EXPECT_EQ(mesh.boundingBox.minimum, Vec3(-1, -2, -3));
    EXPECT_EQ(mesh.boundingRadius, 9.0f);
    ASSERT_EQ(mesh.subMeshes.size(), 1u);
    const SubMesh& sub = mesh.subMeshes[0];
    ASSERT_EQ(sub.vertices.size(), 3u);
    EXPECT_EQ(sub.vertices[0].colour[0], 1);
    EXPECT_EQ(sub.vertices[0].colour[3], 4);
    EXPECT_EQ(sub.vertices[0].texCoord[1], 0.75f);
    EXPECT_EQ(sub.vertices[1].normal, Vec3(0, 1, 0));
    EXPECT_EQ(sub.vertices[1].texCoord[0], 0.5f);
    EXPECT_EQ(sub.vertices[2].colour[0], 255);            // colour left out: white
    EXPECT_EQ(sub.vertices[2].normal, Vec3(0, 0, 1));     // normal left out: from the triangle
    EXPECT_EQ(sub.indices, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(sub.edges.size(), 2u);
    EXPECT_EQ(sub.edges[1].vertex0, 2);
    ASSERT_EQ(sub.weights.size(), 3u);
    EXPECT_EQ(sub.weights[0].bones[1], 1);
    EXPECT_EQ(sub.weights[0].weights[0], 0.75f);
    EXPECT_EQ(sub.weights[1].bones[1], -1);  // missing bones: none
    EXPECT_EQ(sub.weights[1].weights[0], 0.0f);
    EXPECT_EQ(sub.weights[2].bones[0], -1);
    ASSERT_EQ(sub.reservedVertices.size(), 1u);
    EXPECT_EQ(sub.reservedVertices[0].position, Vec3(5, 6, 7));
    EXPECT_EQ(sub.materialSlot, 3u);
    EXPECT_EQ(sub.boundingBox.maximum, Vec3(1, 1, 0));
    EXPECT_EQ(sub.boundingRadius, 0.5f);

    ASSERT_EQ(s.materials.size(), 1u);
    const Material& m = *s.materials[0];
    EXPECT_EQ(m.textures, (std::array<int32_t, 8>{1, -1, 0, 1, -1, -1, 0, -1}));
    ASSERT_EQ(m.textureMatrices[1].keys().size(), 1u);
    EXPECT_EQ(m.textureMatrices[1].keys()[0].firstFrame, 1u);
    EXPECT_EQ(m.textureMatrices[1].keys()[0].value, translation(7, 8, 9));
    for (int layer : {0, 2, 3, 6}) {  // layers with a texture get an identity matrix
        ASSERT_EQ(m.textureMatrices[layer].keys().size(), 1u) << layer;
        EXPECT_EQ(m.textureMatrices[layer].keys()[0].value, Matrix(1.0f));
        EXPECT_EQ(m.textureMatrices[layer].keys()[0].lastFrame, 47u);
    }
    for (int layer : {4, 5, 7}) EXPECT_TRUE(m.textureMatrices[layer].empty()) << layer;
    EXPECT_EQ(m.shininess.keys()[0].value, 0.25f);
    EXPECT_EQ(m.reservedColour.keys()[0].value, Colour(0.1f));
    EXPECT_EQ(m.specular.keys()[0].value, Colour(0.9f, 0.8f, 0.7f, 0.6f));
    EXPECT_EQ(m.diffuse.keys()[0].value, Colour(0.6f, 0.5f, 0.4f, 1.0f));
    EXPECT_EQ(m.ambient.keys()[0].value, Colour(0.3f, 0.2f, 0.1f, 1.0f));
    EXPECT_EQ(m.reservedScalar.keys()[0].value, 42.0f);
    EXPECT_TRUE(m.wireframe);
    EXPECT_TRUE(m.twoSided);
    EXPECT_TRUE(m.flat);

    ASSERT_EQ(s.cameras.size(), 1u);
    EXPECT_EQ(s.cameras[0]->name, "Cam");
    const CameraState& c = s.cameras[0]->keys.keys()[0].value;
    EXPECT_EQ(c.direction, Vec3(0, -1, 0));
    EXPECT_EQ(c.position, Vec3(1, 2, 3));
    EXPECT_EQ(c.up, Vec3(0, 0, 1));
    EXPECT_EQ(c.fieldOfView, 30.0f);
    EXPECT_EQ(c.perspective, 0);
    EXPECT_EQ(c.padding[0], 7);
    EXPECT_EQ(c.padding[2], 9);
    EXPECT_EQ(c.nearDistance, 0.5f);
    EXPECT_EQ(c.farDistance, 50.0f);
    EXPECT_EQ(c.orthoDistance, 6.0f);

    ASSERT_EQ(s.lights.size(), 1u);
    const Light& l = *s.lights[0];
    EXPECT_TRUE(l.castsShadows);
    EXPECT_EQ(l.type, uint32_t(Light::kSpot));
    EXPECT_EQ(l.position.keys()[0].value, Vec4(1, 2, 3, 1));  // w left out: 1 for a spot light
    EXPECT_EQ(l.diffuse.keys()[0].value, Colour(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(l.specular.keys()[0].value, Colour(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(l.constantAttenuation.keys()[0].value, 0.5f);
    EXPECT_EQ(l.linearAttenuation.keys()[0].value, 0.125f);
    EXPECT_EQ(l.quadraticAttenuation.keys()[0].value, 0.0625f);
    EXPECT_EQ(l.spotDirection.keys()[0].value, Vec3(0, -1, 0));
    EXPECT_EQ(l.spotExponent.keys()[0].value, 8.0f);
    EXPECT_EQ(l.spotCutoff.keys()[0].value, 30.0f);

    ASSERT_EQ(s.models.size(), 2u);
    const Model& model = *s.models[0];
    EXPECT_EQ(model.materials, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(model.children, (std::vector<uint32_t>{1}));
    EXPECT_EQ(model.reserved, (std::vector<uint32_t>{99}));
    EXPECT_EQ(model.inverseBindMatrix, translation(1, 0, 0));
    EXPECT_EQ(model.bindShapeMatrix, glm::scale(Matrix(1.0f), Vec3(2.0f)));
    expectMatrixNear(model.pivotMatrix, glm::rotate(Matrix(1.0f), glm::radians(90.0f), Vec3(0, 0, 1)));
    ASSERT_EQ(model.localTransform.keys().size(), 2u);
    EXPECT_EQ(model.localTransform.keys()[1].firstFrame, 11u);
    EXPECT_EQ(model.localTransform.keys()[1].value, translation(0, 2, 0));
    EXPECT_EQ(model.geometry, 0);
    EXPECT_TRUE(model.vertexColours);
    EXPECT_TRUE(model.receivesShadows);
    EXPECT_TRUE(model.castsShadows);
    EXPECT_FALSE(model.depthWrite);
    EXPECT_FALSE(model.depthTest);
    EXPECT_TRUE(model.twoSided);
    EXPECT_TRUE(model.late);
    EXPECT_FALSE(model.lighting);
    EXPECT_EQ(model.parent, -1);
    EXPECT_EQ(model.reservedWord, 77u);
    EXPECT_EQ(s.models[1]->parent, 0);
    EXPECT_TRUE(s.models[1]->children.empty());

    EXPECT_EQ(settings.kind(), 0);
    EXPECT_EQ(settings.string(), "");
    // The four authored, and the frame cap every package carries.
    ASSERT_EQ(settings.children().size(), 5u);
    EXPECT_EQ(readSetting(settings, "Renderer/MaxFps"), 60);
    EXPECT_EQ(settings.find("Int")->kind(), 1);
    EXPECT_EQ(settings.find("Int")->integer(), -5);
    EXPECT_EQ(settings.find("Str")->kind(), 2);
    EXPECT_EQ(settings.find("Str")->string(), "text");
    EXPECT_EQ(settings.find("Odd")->kind(), 5);
    EXPECT_EQ(settings.find("Odd")->string(), "five");
    const SettingsNode& interior = *settings.find("Interior");
    EXPECT_EQ(interior.kind(), 2);
    EXPECT_EQ(interior.string(), "s");
    EXPECT_EQ(interior.find("Leaf")->kind(), 1);
    EXPECT_EQ(interior.find("Leaf")->integer(), 3);

    // Nothing is lost on the way: written again, the bytes are the same.
    EXPECT_EQ(test::rewrite(layout, settings), package);
}

TEST_F(PackJson, LeftOutPartsTakeSensibleDefaults) {
    AuthoredScene authored;
    buildFromText(R"({
      "playback": {"frameCount": 10},
      "geometries": [{"primitive": {"type": "box"}}],
      "materials": [{}],
      "cameras": [{}],
      "lights": [{"type": "directional"}, {}],
      "models": [{"geometry": 0}, {"parent": 0}]
    })",
                  authored);
    EXPECT_TRUE(authored.warnings.empty()) << authored.warnings.front();
    const SceneTables& t = authored.tables;
    EXPECT_EQ(authored.themeSelector, 1u);
    EXPECT_EQ(t.playback.framesPerSecond, 25u);
    EXPECT_FALSE(t.background.image);
    ASSERT_EQ(t.background.colour.keys().size(), 1u);
    EXPECT_EQ(t.background.colour.keys()[0].value, Colour(0, 0, 0, 1));
    // A lone value is held over the whole animation.
    EXPECT_EQ(t.background.colour.keys()[0].firstFrame, 0u);
    EXPECT_EQ(t.background.colour.keys()[0].lastFrame, 9u);
    EXPECT_EQ(t.ambient.keys()[0].value, Colour(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(t.reservedFloat, 1.0f);
    EXPECT_EQ(authored.settings.kind(), 1);
    EXPECT_EQ(authored.settings.integer(), 0);
    // Only the frame cap every package carries, at its default.
    ASSERT_EQ(authored.settings.children().size(), 1u);
    EXPECT_EQ(authored.settings.find("Renderer")->kind(), 1);
    EXPECT_EQ(readSetting(authored.settings, "Renderer/MaxFps"), 60);

    const Material& m = *t.materials[0];
    EXPECT_EQ(m.diffuse.keys()[0].value, Colour(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(m.specular.keys()[0].value, Colour(0, 0, 0, 1));
    EXPECT_TRUE(m.reservedColour.empty());
    EXPECT_TRUE(m.textureMatrices[Material::kDiffuseLayer].empty());

    const CameraState& c = t.cameras[0]->keys.keys()[0].value;
    EXPECT_EQ(c.direction, Vec3(0, 0, -1));
    EXPECT_EQ(c.up, Vec3(0, 1, 0));
    EXPECT_EQ(c.perspective, 1);

    EXPECT_EQ(t.lights[0]->position.keys()[0].value, Vec4(0, 0, 1, 0));  // a direction
    EXPECT_EQ(t.lights[1]->type, uint32_t(Light::kPoint));
    EXPECT_EQ(t.lights[1]->position.keys()[0].value, Vec4(0, 0, 0, 1));
    EXPECT_EQ(t.lights[1]->constantAttenuation.keys()[0].value, 1.0f);
    EXPECT_TRUE(t.lights[1]->spotCutoff.empty());  // only spot lights read their spot tracks

    const Model& drawn = *t.models[0];
    EXPECT_EQ(drawn.materials, (std::vector<uint32_t>{0}));
    EXPECT_EQ(drawn.localTransform.keys()[0].value, Matrix(1.0f));
    EXPECT_TRUE(drawn.depthWrite && drawn.depthTest && drawn.lighting);
    EXPECT_FALSE(drawn.castsShadows || drawn.late || drawn.twoSided);
    EXPECT_EQ(drawn.children, (std::vector<uint32_t>{1}));  // from the parent indices
    EXPECT_TRUE(t.models[1]->materials.empty());             // draws nothing, needs nothing
}

TEST_F(PackJson, TweensExpandIntoOneKeyPerStep) {
    AuthoredScene authored;
    buildFromText(R"({
      "ambient": [{"tween": {"frames": [0, 9], "step": 3, "from": [0, 0, 0, 0], "to": [1, 2, 3, 4]}},
                  {"frames": [10, 20], "value": [1, 1, 1, 1]}],
      "models": [{"localTransform": [{"tween": {"frames": [0, 3],
          "from": {"translate": [0, 0, 0], "rotate": {"axis": [0, 1, 0], "degrees": 0}},
          "to": {"translate": [4, 0, 0], "rotate": {"axis": [0, 1, 0], "degrees": 360}}}}]}]
    })",
                  authored);
    const auto& ambient = authored.tables.ambient.keys();
    ASSERT_EQ(ambient.size(), 5u);
    const uint32_t ranges[4][2] = {{0, 2}, {3, 5}, {6, 8}, {9, 9}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ambient[k].firstFrame, ranges[k][0]);
        EXPECT_EQ(ambient[k].lastFrame, ranges[k][1]);
        // "to" is reached one step after the last key: k * 3 / 10 of the way.
        const float t = float(ranges[k][0]) / 10.0f;
        EXPECT_NEAR(ambient[k].value.a, 4.0f * t, 1e-6f) << k;
    }
    EXPECT_EQ(ambient[4].firstFrame, 10u);

    // Transform parts blend part by part: the angle turns, it is not a blend of matrices.
    const auto& transform = authored.tables.models[0]->localTransform.keys();
    ASSERT_EQ(transform.size(), 4u);
    const Matrix expected = glm::rotate(translation(2, 0, 0), glm::radians(180.0f), Vec3(0, 1, 0));
    expectMatrixNear(transform[2].value, expected);
}

TEST_F(PackJson, SettingsShorthandMakesIntegerInteriorNodes) {
    AuthoredScene authored;
    buildFromText(R"({"settings": {"Theme": {"Logo": {"Speed": 300, "Name": "x"}}, "Debug": {"Log": 1}}})", authored);
    const SettingsNode& theme = *authored.settings.find("Theme");
    EXPECT_EQ(theme.kind(), 1);
    EXPECT_EQ(theme.integer(), 0);
    EXPECT_EQ(theme.find("Logo")->find("Speed")->integer(), 300);
    EXPECT_EQ(theme.find("Logo")->find("Name")->kind(), 2);
    EXPECT_EQ(readSetting(authored.settings, "Debug/Log"), 1);
}

TEST_F(PackJson, AnAuthoredFrameCapIsKeptWhateverItIs) {
    for (const char* cap : {"0", "25", "-1"}) {
        AuthoredScene authored;
        buildFromText(std::string(R"({"settings": {"Renderer": {"Shadows": 1, "MaxFps": )") + cap + "}}}", authored);
        EXPECT_EQ(readSetting(authored.settings, "Renderer/MaxFps"), std::stoi(cap));
        EXPECT_EQ(readSetting(authored.settings, "Renderer/Shadows"), 1);
    }
}

TEST_F(PackJson, ThemeByNameOrNumber) {
    const std::pair<const char*, uint32_t> cases[] = {
        {R"({"theme": "Dynamics"})", 0}, {R"({"theme": "Movie"})", 1}, {R"({"theme": "Logo"})", 2}, {R"({"theme": 3})", 3}};
    for (const auto& [text, selector] : cases) {
        AuthoredScene authored;
        buildFromText(text, authored);
        EXPECT_EQ(authored.themeSelector, selector) << text;
    }
}

TEST_F(PackJson, BrokenRulesOfAValidPackageAreWarnings) {
    AuthoredScene authored;
    buildFromText(R"({"playback": {"frameCount": 0}, "ambient": [], "materials": [{"diffuse": []}],
                      "geometries": [{}], "models": [{"geometry": 0}]})",
                  authored);
    const auto has = [&](const std::string& text) {
        for (const std::string& w : authored.warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("frame count is 0"));
    EXPECT_TRUE(has("ambient track has no keys"));
    // The geometry has no sub-mesh to pick material 0, so its tracks are never looked up.
    EXPECT_FALSE(has("material 0: diffuse track has no keys"));
    EXPECT_TRUE(has("geometry 0 has no mesh frames"));
    for (const std::string& w : authored.warnings) EXPECT_EQ(w.rfind("offset", 0), std::string::npos) << w;
}

struct BadInput {
    const char* json;
    const char* path;     // the JSON path the error must name
    const char* message;  // a part of what it must say
};

class PackJsonErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(PackJsonErrors, NameTheJsonPathAndTheMistake) {
    test::SceneGuard guard;
    const BadInput& bad = GetParam();
    AuthoredScene authored;
    try {
        buildFromText(bad.json, authored);
        FAIL() << "accepted " << bad.json;
    } catch (const pack::SceneJsonError& e) {
        EXPECT_EQ(e.path(), bad.path) << e.what();
        EXPECT_NE(e.message().find(bad.message), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()), (*bad.path ? std::string(bad.path) : "(top level)") + ": " + e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackJsonErrors,
    ::testing::Values(
        BadInput{R"([])", "", "expected an object"},
        BadInput{R"({"modles": []})", "modles", "unknown member"},
        BadInput{R"({"models": [{}, {}, {"parent": "x"}]})", "models[2].parent", "expected an integer"},
        BadInput{R"({"models": [{}, {}, {"parent": 7}]})", "models[2].parent", "names no record"},
        BadInput{R"({"models": [{"parent": -2}]})", "models[0].parent", "names no record"},
        BadInput{R"({"models": [{"materials": [0]}]})", "models[0].materials[0]", "not below the number of materials"},
        BadInput{R"({"models": [{"geometry": 1.5}]})", "models[0].geometry", "expected an integer"},
        BadInput{R"({"materials": [{"difuse": [1, 0, 0]}]})", "materials[0].difuse", "unknown member"},
        BadInput{R"({"materials": [{"diffuse": [1, 0]}]})", "materials[0].diffuse", "expected a colour"},
        BadInput{R"({"materials": [{"diffuseTexture": 0}]})", "materials[0].diffuseTexture", "names no record"},
        BadInput{R"({"materials": [{"textures": [-1, -1, -1, -1, -1, -1, -1, -1, -1]}]})", "materials[0].textures",
                 "at most 8"},
        BadInput{R"({"cameras": [{"keys": [{"frame": 1}]}]})", "cameras[0].keys[0]", "missing member \"value\""},
        BadInput{R"({"cameras": [{"keys": [{"frames": [1], "value": {}}]}]})", "cameras[0].keys[0].frames",
                 "expected [first frame, last frame]"},
        BadInput{R"({"cameras": [{"keys": {"direction": [0, 0, 1], "target": [0, 0, 0]}}]})", "cameras[0].keys",
                 "either \"direction\" or \"target\""},
        BadInput{R"({"ambient": [{"tween": {"frames": [0, 4000000000], "from": [0, 0, 0], "to": [1, 1, 1]}}]})",
                 "ambient[0].tween.frames", "keys"},
        BadInput{R"({"ambient": [{"tween": {"frames": [5, 4], "from": [0, 0, 0], "to": [1, 1, 1]}}]})",
                 "ambient[0].tween.frames", "comes after"},
        BadInput{R"({"ambient": [{"tween": {"frames": [0, 4], "step": 0, "from": [0, 0, 0], "to": [1, 1, 1]}}]})",
                 "ambient[0].tween.step", "at least 1"},
        BadInput{R"({"models": [{"localTransform": [{"tween": {"frames": [0, 1], "from": {"translate": [0, 0, 0]},
                   "to": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]}}]}]})",
                 "models[0].localTransform[0].tween", "both"},
        BadInput{R"({"models": [{"localTransform": {"rotate": {"axis": [0, 0, 0], "degrees": 5}}}]})",
                 "models[0].localTransform.rotate", "no length"},
        BadInput{R"({"settings": {"Theme": {"kind": 1, "value": "x"}}})", "settings.Theme.value", "holds an integer"},
        BadInput{R"({"settings": {"Theme": {"kind": 2, "value": 4}}})", "settings.Theme.value", "holds a string"},
        BadInput{R"({"settings": {"A": 3000000000}})", "settings.A", "from -2147483648 to 2147483647"},
        BadInput{R"({"settings": {"": 1}})", "settings.", "needs a name"},
        BadInput{R"({"settings": {"A": [1]}})", "settings.A", "expected a settings node"},
        BadInput{R"({"textures": [{"image": "vantolux-missing-image.png"}]})", "textures[0].image", "cannot read"},
        BadInput{R"({"textures": [{}]})", "textures[0]", "missing member \"image\""},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                   "indices": [0, 1, 3]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].indices[2]", "not below the vertex count 3"},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"vertices": [[0,0,0],[1,0,0]], "indices": [0, 1]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].indices", "whole triangles"},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                   "indices": [0, 1, 2], "edges": [[0, 1, 0, 1]]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].edges[0][1]", "not below the triangle count 1"},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"vertices": [[0, 0]]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].vertices[0]", "expected a vertex"},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"vertices": [{"position": [0, 0, 0],
                   "colour": [256, 0, 0, 0]}]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].vertices[0].colour[0]", "from 0 to 255"},
        BadInput{R"({"geometries": [{"mesh": {"subMeshes": [{"weights": [{"bones": [0]}]}]}}]})",
                 "geometries[0].mesh.subMeshes[0].weights[0].bones[0]", "number of models"},
        BadInput{R"({"geometries": [{"primitive": {"type": "cone"}}]})", "geometries[0].primitive.type",
                 "unknown primitive"},
        BadInput{R"({"geometries": [{"primitive": {"type": "sphere", "segments": 1000, "rings": 1000}}]})",
                 "geometries[0].primitive", "vertices"},
        BadInput{R"({"geometries": [{"primitive": {"type": "torus", "sides": 2}}]})",
                 "geometries[0].primitive.sides", "at least 3"},
        BadInput{R"({"geometries": [{"primitive": {"type": "box"}, "mesh": {}}]})", "geometries[0]", "only one"},
        BadInput{R"({"theme": "Screensaver"})", "theme", "unknown theme"},
        BadInput{R"({"lights": [{"type": "area"}]})", "lights[0].type", "unknown light type"},
        BadInput{R"({"playback": {"fps": -1}})", "playback.fps", "from 0 to 4294967295"},
        BadInput{R"({"playback": {"title": "a\u0000b"}})", "playback.title", "zero byte"},
        BadInput{R"({"background": {"image": true}})", "background.image", "no textures"},
        BadInput{R"({"showShadowVolumes": 1})", "showShadowVolumes", "expected true or false"},
        BadInput{R"({"reservedFloat": 1e300})", "reservedFloat", "out of range"}));

// The samples the build packs: each packs cleanly and survives a read and a
// write unchanged.
class PackSamples : public ::testing::TestWithParam<const char*> {
protected:
    test::SceneGuard guard;
};

TEST_P(PackSamples, PacksWithoutWarningsIntoTheBuiltPackage) {
    AuthoredScene authored;
    pack::loadSceneFile(test::samplePath(GetParam(), ".json"), authored);
    EXPECT_TRUE(authored.warnings.empty()) << authored.warnings.front();
    EXPECT_EQ(pack::packageBytes(authored), test::readBytes(test::samplePath(GetParam(), ".pkg")));
}

TEST_P(PackSamples, ReadAndWrittenAgainIsByteIdentical) {
    const std::vector<uint8_t> package = test::readBytes(test::samplePath(GetParam(), ".pkg"));
    ASSERT_FALSE(package.empty());
    SettingsNode settings;
    const PackageLayout layout = readBack(package, settings);
    EXPECT_EQ(layout.size, package.size());
    EXPECT_EQ(test::rewrite(layout, settings), package);
}

INSTANTIATE_TEST_SUITE_P(Samples, PackSamples, ::testing::ValuesIn(test::kSampleNames));

} // namespace
} // namespace vantolux
