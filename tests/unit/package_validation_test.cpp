#include <gtest/gtest.h>

#include <functional>

#include "scene/PackageValidation.h"
#include "support/TestSupport.h"

using namespace vantolux;
using namespace vantolux::test;

namespace {

// The small scene is valid; each case breaks one rule and names what the
// problem line must mention.
struct RuleCase {
    const char* name;
    std::function<void(SceneTables&)> breakIt;
    const char* mentions;
};

PackageLayout layoutFor(const SceneTables& t) {
    PackageLayout layout;
    uint64_t offset = 24;
    const size_t counts[kTableCount] = {t.geometries.size(), t.materials.size(), t.textures.size(),
                                        t.cameras.size(),    t.lights.size(),    t.models.size()};
    for (int table = 0; table < kTableCount; ++table)
        for (size_t i = 0; i < counts[table]; ++i) layout.records[table].push_back(offset += 100);
    layout.background = 5000;
    layout.ambient = 6000;
    layout.playback = 7000;
    return layout;
}

SubMesh& firstSubMesh(SceneTables& t) { return t.geometries[0]->meshFrames[0].mesh->subMeshes[0]; }

} // namespace

class ValidationRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidationRule, ReportsTheBrokenRuleWithTheRecordOffset) {
    PackageParts parts;
    fillSmallScene(parts);
    parts.tables.textures.push_back(std::make_unique<Texture>());  // the record the parts carry
    ASSERT_TRUE(validatePackage(parts.tables, layoutFor(parts.tables)).empty());

    GetParam().breakIt(parts.tables);
    const auto problems = validatePackage(parts.tables, layoutFor(parts.tables));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("offset ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(GetParam().mentions), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidationRule,
    ::testing::Values(
        RuleCase{"GeometryIndexOutOfRange", [](SceneTables& t) { t.models[1]->geometry = 3; }, "geometry 3"},
        RuleCase{"NegativeIndexOtherThanNone", [](SceneTables& t) { t.models[1]->parent = -2; }, "parent -2"},
        RuleCase{"MaterialIndexOutOfRange", [](SceneTables& t) { t.models[1]->materials = {0, 5}; }, "material 5"},
        RuleCase{"EmptyMaterialListWithGeometry", [](SceneTables& t) { t.models[1]->materials.clear(); },
                 "empty material list"},
        RuleCase{"UsedGeometryWithoutMeshFrames", [](SceneTables& t) { t.geometries[0]->meshFrames.clear(); },
                 "no mesh frames"},
        RuleCase{"IndexBeyondTheVertices", [](SceneTables& t) { firstSubMesh(t).indices[4] = 4; },
                 "not below the vertex count 4"},
        RuleCase{"EdgeBeyondTheTriangles", [](SceneTables& t) { firstSubMesh(t).edges[0].triangleB = 2; }, "edge 0"},
        RuleCase{"SkinnedWithoutWeights",
                 [](SceneTables& t) { t.geometries[0]->meshFrames[0].mesh->skinned = true; }, "vertex weights"},
        RuleCase{"BoneOutOfRange",
                 [](SceneTables& t) {
                     t.geometries[0]->meshFrames[0].mesh->skinned = true;
                     firstSubMesh(t).weights.assign(4, VertexWeights{{0, 7, -1, -1}, {0.5f, 0.5f, 0, 0}});
                 },
                 "bone"},
        RuleCase{"TextureIndexOutOfRange", [](SceneTables& t) { t.materials[0]->textures[5] = 1; }, "texture 1"},
        RuleCase{"DrawnMaterialWithoutDiffuseKeys", [](SceneTables& t) { t.materials[0]->diffuse.setKeys({}); },
                 "diffuse track"},
        RuleCase{"DiffuseTextureWithoutMatrixKeys",
                 [](SceneTables& t) { t.materials[0]->textureMatrices[3].setKeys({}); }, "diffuse texture matrix"},
        RuleCase{"CameraWithoutKeys", [](SceneTables& t) { t.cameras[0]->keys.setKeys({}); }, "camera 0"},
        RuleCase{"LightWithoutPosition", [](SceneTables& t) { t.lights[0]->position.setKeys({}); }, "position"},
        RuleCase{"SpotLightWithoutCutoff", [](SceneTables& t) { t.lights[0]->type = Light::kSpot; }, "spot direction"},
        RuleCase{"ModelWithoutTransformKeys", [](SceneTables& t) { t.models[0]->localTransform.setKeys({}); },
                 "local transform"},
        RuleCase{"BackgroundColourWithoutKeys", [](SceneTables& t) { t.background.colour.setKeys({}); },
                 "background colour"},
        RuleCase{"BackgroundImageWithoutTextures",
                 [](SceneTables& t) {
                     t.background.image = true;
                     t.textures.clear();
                     t.materials[0]->textures[3] = -1;
                 },
                 "no textures"},
        RuleCase{"AmbientWithoutKeys", [](SceneTables& t) { t.ambient.setKeys({}); }, "ambient"},
        RuleCase{"FrameCountZero", [](SceneTables& t) { t.playback.frameCount = 0; }, "frame count"},
        RuleCase{"EndlessParentChain",
                 [](SceneTables& t) {
                     for (size_t i = 0; i <= kMaxParentChain + 1; ++i) {
                         auto model = std::make_unique<Model>();
                         model->parent = int32_t(t.models.size()) - 1;
                         model->localTransform.setKeys({{0, 0, Matrix(1)}});
                         t.models.push_back(std::move(model));
                     }
                 },
                 "parent chain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Validation, ExemptionsThePackageFormatAllows) {
    PackageParts parts;
    fillSmallScene(parts);
    parts.tables.textures.push_back(std::make_unique<Texture>());
    SceneTables& t = parts.tables;
    t.lights[0]->type = Light::kIgnored;  // never applied: its tracks may be empty
    t.lights[0]->position.setKeys({});
    t.background.image = true;  // the colour track is not consulted
    t.background.colour.setKeys({});
    auto unused = std::make_unique<Material>();  // no model draws it
    t.materials.push_back(std::move(unused));
    auto loop = std::make_unique<Model>();  // a parent loop is tolerated by the update
    loop->parent = 2;
    loop->localTransform.setKeys({{0, 0, Matrix(1)}});
    t.models.push_back(std::move(loop));
    EXPECT_EQ(validatePackage(t, layoutFor(t)), std::vector<std::string>{});
}
