/*
 * Checks validatePackage, which takes the scene tables and a layout of record offsets and returns
 * problem lines, with an empty list meaning a valid package. The tests fill a small valid scene,
 * add a texture, change something and look at the lines that come back. The layout has to be built
 * after the change, because its record lists are sized from the tables. Single broken rules come
 * first, then the depth of parent chains, then the exact places where track keys and finite
 * numbers are demanded or may be missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <span>

#include "scene/PackageValidation.h"
#include "support/TestSupport.h"

using namespace vantolux;
using namespace vantolux::test;

namespace {

// The small scene is valid; each case breaks one rule and names what the
// problem line must mention.
struct RuleCase {
    // Becomes part of the test's name, so googletest needs it to be unique and made of letters and
    // digits.
    const char* name;
    std::function<void(SceneTables&)> breakIt;
    // Looked for in the first problem line, so a case must not break another rule that is reported
    // earlier.
    const char* mentions;
};

// Gives each record an invented offset: 124 for the first, 224 for the second and so on, running
// on from one table to the next. The counts are listed in the order of the layout's table index,
// so a new table needs its entry at the matching place.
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

// NaN compares false with everything, so a check written as a plain comparison can let it through
// where it would stop an infinity. The cases below therefore use both.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Assumes that geometry 0 has a mesh frame with a sub-mesh, which holds for the small scene until
// a case clears the frames.
SubMesh& firstSubMesh(SceneTables& t) { return t.geometries[0]->meshFrames[0].mesh->subMeshes[0]; }

// A change to the small scene, and the text the first problem line then
// mentions (null: the package stays valid).
struct ChangeCase {
    // Shown as a trace when a check fails and not used as a test name, so it may be a phrase with
    // spaces.
    const char* name;
    std::function<void(SceneTables&)> change;
    const char* mentions;
};

// With kExactlyOne a case also fails when its change sets off further problem lines, which shows
// that one bad value is reported once.
enum class Problems { kAtLeastOne, kExactlyOne };

// Builds a new scene for each case, so changes never add up. The first problem line must start
// with "offset " and contain the case's text.
void expectOutcomes(std::span<const ChangeCase> cases, Problems refused) {
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PackageParts parts;
        fillSmallScene(parts);
        parts.tables.textures.push_back(std::make_unique<Texture>());
        c.change(parts.tables);
        const auto problems = validatePackage(parts.tables, layoutFor(parts.tables));
        if (!c.mentions) {
            // Comparing with an empty list, instead of asking for emptiness, makes a failure print
            // the unexpected lines.
            EXPECT_EQ(problems, std::vector<std::string>{});
            continue;
        }
        // A failed assertion returns from this function, so the remaining cases of the table are
        // not run.
        ASSERT_FALSE(problems.empty());
        if (refused == Problems::kExactlyOne) {
            EXPECT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
        }
        EXPECT_EQ(problems[0].rfind("offset ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.mentions), std::string::npos) << problems[0];
    }
}

} // namespace

class ValidationRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidationRule, ReportsTheBrokenRuleWithTheRecordOffset) {
    PackageParts parts;
    fillSmallScene(parts);
    parts.tables.textures.push_back(std::make_unique<Texture>());  // the record the parts carry
    // The unchanged scene has to pass first. Otherwise a problem that was there from the start
    // could be taken for the one the case provokes.
    ASSERT_TRUE(validatePackage(parts.tables, layoutFor(parts.tables)).empty());

    GetParam().breakIt(parts.tables);
    const auto problems = validatePackage(parts.tables, layoutFor(parts.tables));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("offset ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(GetParam().mentions), std::string::npos) << problems[0];
}

// Several cases use the first value that is out of range: vertex index 4 where the vertices are 0
// to 3, or texture 1 where the one texture is 0. For parents -1 means none, so -2 is the nearest
// negative value that must be refused.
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
                     // Without the flag the weights would not be checked, as the later case with
                     // weights on an unskinned mesh shows.
                     t.geometries[0]->meshFrames[0].mesh->skinned = true;
                     // Four entries match the four vertices, so the count is right and bone 7 is
                     // the one thing wrong. The entries of -1 are unused slots.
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
                     // Drops the reference to the texture just removed. Left in place, it would be
                     // an out-of-range index and a second broken rule.
                     t.materials[0]->textures[3] = -1;
                 },
                 "no textures"},
        RuleCase{"AmbientWithoutKeys", [](SceneTables& t) { t.ambient.setKeys({}); }, "ambient"},
        RuleCase{"FrameCountZero", [](SceneTables& t) { t.playback.frameCount = 0; }, "frame count"},
        RuleCase{"EndlessParentChain",
                 [](SceneTables& t) {
                     // Runs kMaxParentChain + 2 times. With a limit of 1024 that is 1026 models,
                     // the last of which has at least 1025 above it.
                     for (size_t i = 0; i <= kMaxParentChain + 1; ++i) {
                         auto model = std::make_unique<Model>();
                         // The size is read before the push, so the parent is the model that was
                         // last until now and the chain grows by one each time.
                         model->parent = int32_t(t.models.size()) - 1;
                         // A model without transform keys breaks a rule of its own, so the added
                         // models get one key.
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
    t.lights[0]->castsShadows = false;    // (a casting one has its volumes built from its position)
    t.lights[0]->position.setKeys({});
    // An image background needs at least one texture, which the record added above provides.
    t.background.image = true;  // the colour track is not consulted
    t.background.colour.setKeys({});
    auto unused = std::make_unique<Material>();  // no model draws it
    t.materials.push_back(std::move(unused));
    auto loop = std::make_unique<Model>();  // a parent loop is tolerated by the update
    // The loop closes on the model itself as long as the small scene has two models, so that this
    // one gets index 2.
    loop->parent = 2;
    loop->localTransform.setKeys({{0, 0, Matrix(1)}});
    t.models.push_back(std::move(loop));
    EXPECT_EQ(validatePackage(t, layoutFor(t)), std::vector<std::string>{});
}

namespace {

// Appends models whose parents are given relative to the first appended one
// (-1: none), so each case reads as a small graph.
void appendModels(SceneTables& t, const std::vector<int32_t>& parents) {
    const auto first = int32_t(t.models.size());
    for (int32_t parent : parents) {
        auto model = std::make_unique<Model>();
        model->parent = parent < 0 ? -1 : first + parent;
        model->localTransform.setKeys({{0, 0, Matrix(1)}});
        t.models.push_back(std::move(model));
    }
}

// A chain of `length` models, each the parent of the next, ending in `tail`
// (relative to the chain's first model).
std::vector<int32_t> chainOf(size_t length, int32_t tail) {
    std::vector<int32_t> parents{tail};
    for (size_t i = 1; i < length; ++i) parents.push_back(int32_t(i) - 1);
    return parents;
}

} // namespace

// The update stops at a model it has already reached, so only the distinct
// models above a model count, whether or not the chain loops.
TEST(Validation, ParentChainsCountDistinctModelsAboveEachModel) {
    // The chain's top hangs below a loop of two: its last model has the
    // chain's other models and the loop's two above it.
    const auto chain = int32_t(kMaxParentChain - 1);
    std::vector<int32_t> deepIntoLoop = chainOf(size_t(chain), chain);
    // These two models get the relative indices chain and chain + 1 and name each other as parent.
    // The tail passed to chainOf already points at the first of them, so the order of the pushes
    // matters.
    deepIntoLoop.push_back(chain + 1);
    deepIntoLoop.push_back(chain);
    std::vector<int32_t> tooDeepIntoLoop = deepIntoLoop;
    // Its parent is the last chain model, so it has 1025 models above it, one too many.
    tooDeepIntoLoop.push_back(chain - 1);  // one below the end of the chain
    // The pairs sit on both sides of the limit. A loop of kMaxParentChain + 1 models leaves
    // kMaxParentChain others above each member and passes, and one more model makes it fail. A
    // plain chain gives the same numbers for its last model.
    const struct {
        const char* name;
        std::vector<int32_t> parents;
        bool valid;
    } cases[]{
        {"a loop of two, and a model below it", {1, 0, 0}, true},
        {"a model that is its own parent", {0}, true},
        {"a loop as long as allowed", chainOf(kMaxParentChain + 1, int32_t(kMaxParentChain)), true},
        {"a loop one longer", chainOf(kMaxParentChain + 2, int32_t(kMaxParentChain) + 1), false},
        {"a chain as deep as allowed", chainOf(kMaxParentChain + 1, -1), true},
        {"a chain one deeper", chainOf(kMaxParentChain + 2, -1), false},
        {"a chain into a loop, as deep as allowed", deepIntoLoop, true},
        {"a chain into a loop, one deeper", tooDeepIntoLoop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageParts parts;
        fillSmallScene(parts);
        parts.tables.textures.push_back(std::make_unique<Texture>());
        appendModels(parts.tables, c.parents);
        const auto problems = validatePackage(parts.tables, layoutFor(parts.tables));
        if (c.valid) {
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            // In the loop that is one too long, each of the 1026 models has 1025 others above it,
            // yet a single line is expected and not one per model.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("parent chain longer than 1024"), std::string::npos) << problems[0];
        }
    }
}

// Finding a chain that is too deep must not end the validation early. The other two faults are in
// the playback data and in a model ahead of the chain, and the lines may come in any order.
TEST(Validation, ADeepChainDoesNotHideOtherProblems) {
    PackageParts parts;
    fillSmallScene(parts);
    parts.tables.textures.push_back(std::make_unique<Texture>());
    appendModels(parts.tables, chainOf(kMaxParentChain + 2, -1));
    parts.tables.playback.frameCount = 0;
    parts.tables.models[1]->geometry = 3;
    const auto problems = validatePackage(parts.tables, layoutFor(parts.tables));
    const auto mentions = [&](const char* text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("parent chain"));
    EXPECT_TRUE(mentions("frame count"));
    EXPECT_TRUE(mentions("geometry 3"));
}

// Validation asks for keys in exactly the tracks the renderer looks up.
TEST(Validation, TracksAreRequiredExactlyWhereTheRendererLooksThemUp) {
    // The new light has no keys in any track, so it is valid only where no track of it is looked
    // up. It is appended after the scene's own light and is reported as light 1.
    const auto keylessLight = [](SceneTables& t, uint32_t type, bool casts) {
        auto light = std::make_unique<Light>();
        light->type = type;
        light->castsShadows = casts;
        t.lights.push_back(std::move(light));
    };
    // The second material has no keys either. Listing it on the model is harmless until a sub-mesh
    // slot selects it.
    const auto secondMaterialWithoutKeys = [](SceneTables& t) {
        t.materials.push_back(std::make_unique<Material>());
        t.models[1]->materials = {0, 1};
    };
    const ChangeCase cases[]{
        {"a listed material no sub-mesh slot picks", secondMaterialWithoutKeys, nullptr},
        {"a listed material a sub-mesh slot picks",
         [&](SceneTables& t) {
             secondMaterialWithoutKeys(t);
             // The slot wraps around the list, so a slot number beyond its end still makes the
             // renderer read a material's tracks.
             firstSubMesh(t).materialSlot = 3;  // 3 modulo a list of two picks the second
         },
         "material 1: shininess track"},
        {"a light of an unknown type, without shadows",
         [&](SceneTables& t) {
             // For an unknown type the package's shadow setting decides, not the light's own flag:
             // this light casts and is accepted, while the next one doesn't cast and is refused.
             t.playback.shadowsUnavailable = true;
             keylessLight(t, 7, true);
         },
         nullptr},
        {"a light of an unknown type, set up by the shadowed path", [&](SceneTables& t) { keylessLight(t, 7, false); },
         "light 1: position track"},
        {"a light of type 1 that casts no shadows", [&](SceneTables& t) { keylessLight(t, Light::kIgnored, false); },
         nullptr},
        {"a light of type 1 whose volumes are built",
         [&](SceneTables& t) { keylessLight(t, Light::kIgnored, true); }, "light 1: position track"},
        {"a light of type 1 that casts in a package without shadows",
         [&](SceneTables& t) {
             // The same light is refused in the case before. With shadows unavailable no volumes
             // are built, and nothing else reads the position of this type.
             t.playback.shadowsUnavailable = true;
             keylessLight(t, Light::kIgnored, true);
         },
         nullptr},
    };
    // A light or material without keys can lack several tracks at once, so more lines may follow
    // the one that is compared.
    expectOutcomes(cases, Problems::kAtLeastOne);
}

namespace {

Mesh& firstMesh(SceneTables& t) { return *t.geometries[0]->meshFrames[0].mesh; }

// The small scene's mesh follows model 0 as its one bone.
void skinToTheRoot(SceneTables& t) {
    firstMesh(t).skinned = true;
    firstSubMesh(t).weights.assign(4, VertexWeights{{0, -1, -1, -1}, {1, 0, 0, 0}});
}

// A second geometry no model shows, with one triangle.
Geometry& addUnusedGeometry(SceneTables& t) {
    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    sub.vertices.resize(3);
    sub.indices = {0, 1, 2};
    mesh->boundingBox = {Vec3(0), Vec3(1)};
    auto geometry = std::make_unique<Geometry>();
    // Copied before the mesh is moved into the frame, since the local pointer is null afterwards.
    geometry->boundingBox = mesh->boundingBox;
    geometry->meshFrames.push_back({0, 49, std::move(mesh)});
    t.geometries.push_back(std::move(geometry));
    return *t.geometries.back();
}

// A mesh frame of geometry 0 from frame 50 on whose only sub-mesh is empty.
Mesh& addEmptyMeshFrame(SceneTables& t) {
    auto mesh = std::make_unique<Mesh>();
    mesh->subMeshes.emplace_back();
    t.geometries[0]->meshFrames.push_back({50, 99, std::move(mesh)});
    return *t.geometries[0]->meshFrames.back().mesh;
}

// A model at the top of the tree that shows nothing and carries nothing.
Model& addLoneModel(SceneTables& t) {
    auto model = std::make_unique<Model>();
    model->localTransform.setKeys({{0, 0, Matrix(1)}});
    t.models.push_back(std::move(model));
    return *t.models.back();
}

} // namespace

// Numbers must be finite where they are read and an infinity or NaN would do
// harm, and nowhere else.
TEST(Validation, FiniteNumbersAreRequiredExactlyWhereTheyAreRead) {
    // Most refused cases have an accepted partner that differs in whether the value is read, such
    // as the pivot of a model with and without geometry. A new rule should come with such a pair.
    // One case spoils the second key of model 0, so checking the first key of a track is not
    // enough.
    const ChangeCase cases[]{
        // Refused: read by culling, the themes, drawing, skinning or lighting.
        {"the box of a drawn geometry", [](SceneTables& t) { t.geometries[0]->boundingBox.maximum.x = kInfinity; },
         "geometry 0: bounding box"},
        {"the empty box on a drawn geometry", [](SceneTables& t) { t.geometries[0]->boundingBox = Box{}; },
         "geometry 0: bounding box"},
        {"an infinite box on a geometry no model shows",
         [](SceneTables& t) { addUnusedGeometry(t).boundingBox.minimum.y = -kInfinity; }, "geometry 1: bounding box"},
        {"the box of a drawn mesh", [](SceneTables& t) { firstMesh(t).boundingBox.minimum.z = kNaN; },
         "mesh frame 0: bounding box"},
        {"the empty box on a drawn mesh with triangles", [](SceneTables& t) { firstMesh(t).boundingBox = Box{}; },
         "mesh frame 0: bounding box"},
        {"a drawn vertex", [](SceneTables& t) { firstSubMesh(t).vertices[2].position.y = kNaN; }, "vertex 2"},
        {"a weight of a drawn skinned mesh",
         [](SceneTables& t) {
             skinToTheRoot(t);
             // Has to follow skinToTheRoot, which assigns all the weights anew and would overwrite
             // the NaN.
             firstSubMesh(t).weights[1].weights[0] = kNaN;
         },
         "vertex weights 1"},
        {"a transform key of a drawn model",
         [](SceneTables& t) { t.models[1]->localTransform.keyValue(0)[3][0] = -kInfinity; },
         "model 1: a local transform key"},
        {"a transform key of the parent of a drawn model",
         [](SceneTables& t) { t.models[0]->localTransform.keyValue(1)[0][0] = kNaN; },
         "model 0: a local transform key"},
        {"the pivot of a drawn model", [](SceneTables& t) { t.models[1]->pivotMatrix[1][1] = kNaN; },
         "model 1: the pivot"},
        {"the inverse bind of a bone",
         [](SceneTables& t) {
             skinToTheRoot(t);
             // The inverse bind counts here because model 0 is a bone of a drawn mesh. Without the
             // skinning a NaN in the same matrix is accepted further down.
             t.models[0]->inverseBindMatrix[2][2] = kInfinity;
         },
         "model 0: the inverse bind"},
        {"the bind shape of a model showing a skinned mesh",
         [](SceneTables& t) {
             skinToTheRoot(t);
             // Model 1 shows the skinned mesh, so its bind shape is read, whereas model 0
             // contributes its inverse bind as the bone.
             t.models[1]->bindShapeMatrix[0][3] = kNaN;
         },
         "model 1: the bind shape"},
        {"a camera position", [](SceneTables& t) { t.cameras[0]->keys.keyValue(0).position.x = kNaN; },
         "camera 0: a key"},
        {"the ortho distance of an orthographic camera",
         [](SceneTables& t) {
             // Zero makes the camera orthographic, and only then is the ortho distance read. The
             // perspective camera below keeps a NaN there and is accepted.
             t.cameras[0]->keys.keyValue(0).perspective = 0;
             t.cameras[0]->keys.keyValue(0).orthoDistance = kInfinity;
         },
         "camera 0: a key"},
        {"a light position", [](SceneTables& t) { t.lights[0]->position.keyValue(0).z = kInfinity; },
         "light 0: a position key"},

        // Accepted: nothing reads them, or they are replaced before use.
        {"an empty sub-mesh with the empty box beside a drawn one",
         [](SceneTables& t) { firstMesh(t).subMeshes.emplace_back().boundingBox = Box{}; }, nullptr},
        {"sub-mesh boxes and every bounding radius",
         [](SceneTables& t) {
             // These four values lie on drawn objects and are accepted even so, in contrast to the
             // boxes of the mesh and the geometry, which must be finite.
             firstSubMesh(t).boundingBox.maximum.y = kNaN;
             firstSubMesh(t).boundingRadius = kInfinity;
             firstMesh(t).boundingRadius = kNaN;
             t.geometries[0]->boundingRadius = -kInfinity;
         },
         nullptr},
        {"a drawn mesh with nothing to draw, carrying the empty box",
         [](SceneTables& t) { addEmptyMeshFrame(t).boundingBox = Box{}; }, nullptr},
        {"the stored box of a skinned mesh",
         [](SceneTables& t) {
             skinToTheRoot(t);
             // The same box on an unskinned mesh is refused above.
             firstMesh(t).boundingBox = {Vec3(kNaN), Vec3(kInfinity)};
         },
         nullptr},
        {"the ortho distance of a perspective camera",
         [](SceneTables& t) { t.cameras[0]->keys.keyValue(0).orthoDistance = kNaN; }, nullptr},
        {"skinning matrices where no skinned mesh is drawn",
         [](SceneTables& t) {
             t.models[0]->inverseBindMatrix[0][0] = kNaN;
             t.models[1]->bindShapeMatrix[3][3] = kInfinity;
         },
         nullptr},
        {"the pivot of a model that shows nothing", [](SceneTables& t) { t.models[0]->pivotMatrix[3][1] = kNaN; },
         nullptr},
        {"the transform of a model that places nothing drawn",
         [](SceneTables& t) { addLoneModel(t).localTransform.keyValue(0)[3][2] = kInfinity; }, nullptr},
        {"weights of a mesh that is not skinned",
         [](SceneTables& t) { firstSubMesh(t).weights.assign(4, VertexWeights{{0, 0, 0, 0}, {kNaN, 0, 0, 0}}); },
         nullptr},
        {"the vertices and the empty box of a geometry no model shows",
         [](SceneTables& t) {
             // A geometry that no model shows may carry the empty box or a NaN vertex, but a box
             // with a single infinite bound is still refused, as the case near the top of the
             // table shows.
             Geometry& unused = addUnusedGeometry(t);
             unused.boundingBox = Box{};
             unused.meshFrames[0].mesh->boundingBox = Box{};
             unused.meshFrames[0].mesh->subMeshes[0].vertices[1].position.x = kNaN;
         },
         nullptr},
    };
    // Each refused case spoils one thing, so a second line would mean that a value is reported
    // twice or that a rule reaches too far.
    expectOutcomes(cases, Problems::kExactlyOne);
}
