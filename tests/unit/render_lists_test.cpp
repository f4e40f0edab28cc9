// The renderer's bookkeeping without drawing: which list an item lands in,
// the sort orders, and which lights light a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "render/Renderer.h"
#include "support/RenderScene.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::RenderScene;
using test::translation;

// Planes that hold every point, so culling keeps everything.
FrustumPlanes everythingVisible() {
    FrustumPlanes planes;
    planes.fill(Plane(0, 0, 0, 1));
    return planes;
}

class RenderListsTest : public ::testing::Test {
protected:
    test::SceneGuard guard;
    RenderLists lists;

    // Builds the lists of frame 0 as renderScene would after the camera.
    void build(RenderPath path = RenderPath::kPlain) {
        setSceneFrame(0);
        Camera& camera = *scene().cameras[0];
        camera.frustumPlanes = everythingVisible();
        buildRenderLists(lists, camera, 0, path);
    }

    static void addCamera(RenderScene& s) { s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1))); }
};

struct RoutingCase {
    const char* name;
    bool late;
    bool receivesShadows;
    bool blended;
    RenderPath path;
    std::vector<RenderItem> RenderLists::*list;
};

class RenderListRouting : public RenderListsTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RenderListRouting, ItemLandsInExactlyOneList) {
    const RoutingCase c = GetParam();
    RenderScene s;
    addCamera(s);
    const auto texture = int32_t(s.addTexture(1, 1, kRGBA, {255, 255, 255, 128}, !c.blended));
    Model& model = s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1), Colour(0), texture));
    model.late = c.late;
    model.receivesShadows = c.receivesShadows;
    s.finish();
    build(c.path);

    for (auto member : {&RenderLists::opaque, &RenderLists::blended, &RenderLists::receivingOpaque,
                        &RenderLists::receivingBlended, &RenderLists::late})
        EXPECT_EQ((lists.*member).size(), member == c.list ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RenderListRouting,
    ::testing::Values(
        RoutingCase{"Opaque", false, false, false, RenderPath::kPlain, &RenderLists::opaque},
        RoutingCase{"Blended", false, false, true, RenderPath::kPlain, &RenderLists::blended},
        RoutingCase{"ReceiverOnThePlainPath", false, true, false, RenderPath::kPlain, &RenderLists::opaque},
        RoutingCase{"BlendedReceiverOnThePlainPath", false, true, true, RenderPath::kPlain, &RenderLists::blended},
        RoutingCase{"ReceiverOnTheShadowedPath", false, true, false, RenderPath::kShadowed,
                    &RenderLists::receivingOpaque},
        RoutingCase{"BlendedReceiverOnTheShadowedPath", false, true, true, RenderPath::kShadowed,
                    &RenderLists::receivingBlended},
        RoutingCase{"NonReceiverOnTheShadowedPath", false, false, false, RenderPath::kShadowed,
                    &RenderLists::opaque},
        RoutingCase{"Late", true, false, true, RenderPath::kPlain, &RenderLists::late},
        RoutingCase{"LateReceiverOnTheShadowedPath", true, true, false, RenderPath::kShadowed,
                    &RenderLists::late}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderListsTest, SubMeshesPickTheirMaterialBySlotModuloTheListLength) {
    RenderScene s;
    addCamera(s);
    const uint32_t geometry = s.addSquare(1, 6);  // slots 0 to 5
    const uint32_t first = s.addMaterial(Colour(1));
    const uint32_t second = s.addMaterial(Colour(0.5f));
    Model& model = s.addModel(int32_t(geometry), first);
    model.materials = {first, second};
    s.finish();
    build();

    ASSERT_EQ(lists.opaque.size(), 6u);
    Mesh* mesh = scene().geometries[geometry]->meshAt(0);
    for (size_t i = 0; i < lists.opaque.size(); ++i) {
        const RenderItem& item = lists.opaque[i];
        EXPECT_EQ(item.subMesh, &mesh->subMeshes[i]);
        EXPECT_EQ(item.mesh, mesh);
        EXPECT_EQ(item.model, &model);
        EXPECT_EQ(item.material, scene().materials[i % 2 == 0 ? first : second].get()) << "slot " << i;
    }
}

TEST_F(RenderListsTest, TwoSubMeshesWithOneSlotGiveTwoItemsOfOneMaterialAndDistance) {
    RenderScene s;
    addCamera(s);
    const uint32_t geometry = s.addSquare(1, 2);
    scene().geometries[geometry]->meshFrames[0].mesh->subMeshes[1].materialSlot = 0;
    s.addModel(int32_t(geometry), s.addMaterial(Colour(1)), translation(1, 2, 3));
    s.finish();
    build();

    ASSERT_EQ(lists.opaque.size(), 2u);
    EXPECT_NE(lists.opaque[0].subMesh, lists.opaque[1].subMesh);
    EXPECT_EQ(lists.opaque[0].material, lists.opaque[1].material);
    const Vec3 eye(0, 0, 5);
    EXPECT_EQ(distanceSquared(lists.opaque[0], eye), distanceSquared(lists.opaque[1], eye));
}

TEST_F(RenderListsTest, ModelsOutsideTheFrustumMakeNoItems) {
    RenderScene s;
    addCamera(s);
    const uint32_t material = s.addMaterial(Colour(1));
    const uint32_t square = s.addSquare(1);
    s.addModel(int32_t(square), material, translation(0, 0, 0));
    s.addModel(int32_t(square), material, translation(10, 0, 0));
    s.finish();
    setSceneFrame(0);
    Camera& camera = *scene().cameras[0];
    camera.frustumPlanes = everythingVisible();
    camera.frustumPlanes[kRightPlane] = Plane(-1, 0, 0, 5);  // inside where x <= 5
    buildRenderLists(lists, camera, 0, RenderPath::kPlain);

    ASSERT_EQ(lists.opaque.size(), 1u);
    EXPECT_EQ(lists.opaque[0].model, scene().models[0].get());
}

// Items over `materials` materials at pseudo-random distances from the origin.
struct SortFixture {
    std::vector<std::unique_ptr<Model>> models;
    std::vector<Material> materials;
    std::vector<RenderItem> items;

    SortFixture(size_t count, size_t materialCount) : materials(materialCount) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
        for (size_t i = 0; i < count; ++i) {
            auto& model = *models.emplace_back(std::make_unique<Model>());
            model.worldCentre = Vec3(coordinate(random), coordinate(random), coordinate(random));
            items.push_back({nullptr, nullptr, &materials[random() % materialCount], &model});
        }
    }
};

const Vec3 kEye(0, 0, 0);

TEST(RenderSorting, FarToNearOrdersByDescendingDistance) {
    SortFixture f(40, 3);
    sortFarToNear(f.items, kEye);
    for (size_t i = 1; i < f.items.size(); ++i)
        EXPECT_GE(distanceSquared(f.items[i - 1], kEye), distanceSquared(f.items[i], kEye)) << "at " << i;
}

// Each material forms one run; returns the runs as [begin, end) pairs.
std::vector<std::pair<size_t, size_t>> expectMaterialRuns(const std::vector<RenderItem>& items) {
    std::vector<std::pair<size_t, size_t>> runs;
    std::set<const Material*> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].material == items[i - 1].material) {
            runs.back().second = i + 1;
            continue;
        }
        EXPECT_TRUE(seen.insert(items[i].material).second) << "material split at " << i;
        runs.push_back({i, i + 1});
    }
    return runs;
}

TEST(RenderSorting, ByMaterialThenNearToFarGroupsMaterialsAndSortsEachRun) {
    SortFixture f(40, 4);
    const std::vector<RenderItem> before = f.items;
    sortByMaterialNearToFar(f.items, kEye);
    EXPECT_TRUE(std::is_permutation(f.items.begin(), f.items.end(), before.begin(), before.end(),
                                    [](const RenderItem& a, const RenderItem& b) { return a.model == b.model; }));
    const auto runs = expectMaterialRuns(f.items);
    EXPECT_EQ(runs.size(), 4u);
    for (const auto& [begin, end] : runs)
        for (size_t i = begin + 1; i < end; ++i)
            EXPECT_LE(distanceSquared(f.items[i - 1], kEye), distanceSquared(f.items[i], kEye)) << "at " << i;
}

TEST(RenderSorting, SameMaterialOfTwoModelsDrawsTheNearerFirst) {
    Material material;
    Model nearModel, farModel;
    nearModel.worldCentre = Vec3(0, 0, -1);
    farModel.worldCentre = Vec3(0, 0, -9);
    std::vector<RenderItem> items = {{nullptr, nullptr, &material, &farModel},
                                     {nullptr, nullptr, &material, &nearModel}};
    sortByMaterialNearToFar(items, kEye);
    EXPECT_EQ(items[0].model, &nearModel);
}

TEST(RenderSorting, ByMaterialAloneGroupsMaterials) {
    SortFixture f(30, 5);
    sortByMaterial(f.items);
    EXPECT_EQ(expectMaterialRuns(f.items).size(), 5u);
}

// A centre moved out of range at run time (infinities that meet) gives a NaN
// distance; the sorts must still see a strict weak order and put it farthest.
TEST(RenderSorting, NotANumberDistancesSortAsFarthest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto withNaNs = [&](SortFixture& f) {
        for (size_t i = 0; i < f.models.size(); i += 3) f.models[i]->worldCentre.y = nan;
    };
    const auto isFar = [](const RenderItem& item) { return std::isnan(item.model->worldCentre.y); };

    SortFixture farToNear(90, 1);
    withNaNs(farToNear);
    sortFarToNear(farToNear.items, kEye);
    for (size_t i = 0; i < 30; ++i) EXPECT_TRUE(isFar(farToNear.items[i])) << "at " << i;
    for (size_t i = 1; i < farToNear.items.size(); ++i)
        EXPECT_GE(distanceSquared(farToNear.items[i - 1], kEye), distanceSquared(farToNear.items[i], kEye)) << i;

    SortFixture nearToFar(90, 2);
    withNaNs(nearToFar);
    sortByMaterialNearToFar(nearToFar.items, kEye);
    for (const auto& [begin, end] : expectMaterialRuns(nearToFar.items)) {
        bool farSeen = false;
        for (size_t i = begin; i < end; ++i) {
            EXPECT_FALSE(farSeen && !isFar(nearToFar.items[i])) << "a finite distance after NaN at " << i;
            farSeen = farSeen || isFar(nearToFar.items[i]);
            if (i > begin) {
                EXPECT_LE(distanceSquared(nearToFar.items[i - 1], kEye), distanceSquared(nearToFar.items[i], kEye))
                    << i;
            }
        }
    }
}

struct LightCase {
    const char* name;
    std::vector<uint32_t> types;      // one light per entry, in table order
    std::vector<float> distances;     // from the model, per light
    uint32_t maximum;
    std::vector<size_t> expected;     // table indices, in selection order
};

class RenderLightSelection : public ::testing::TestWithParam<LightCase> {
protected:
    test::SceneGuard guard;
};

TEST_P(RenderLightSelection, PointAndSpotLightsNearestFirstThenDirectionalInTableOrder) {
    const LightCase c = GetParam();
    RenderScene s;
    for (size_t i = 0; i < c.types.size(); ++i)
        s.addLight(c.types[i], Vec4(3 + c.distances[i], 4, 0, c.types[i] == Light::kDirectional ? 0 : 1));
    Model model;
    model.worldCentre = Vec3(3, 4, 0);

    const std::span<Light* const> chosen = selectLights(model, 0, c.maximum);
    std::vector<size_t> indices;
    for (Light* light : chosen) {
        const auto& table = scene().lights;
        indices.push_back(size_t(std::find_if(table.begin(), table.end(),
                                              [light](const auto& l) { return l.get() == light; }) -
                                 table.begin()));
    }
    EXPECT_EQ(indices, c.expected);
}

constexpr uint32_t P = Light::kPoint, S = Light::kSpot, D = Light::kDirectional, N = Light::kIgnored;

INSTANTIATE_TEST_SUITE_P(
    Tables, RenderLightSelection,
    ::testing::Values(
        LightCase{"ALightAtNotANumberComesLast",
                  {P, P, P},
                  {std::numeric_limits<float>::quiet_NaN(), 2, 1},
                  8,
                  {2, 1, 0}},
        LightCase{"TenPointLightsGiveTheEightNearest",
                  {P, P, P, P, P, P, P, P, P, P},
                  {7, 2, 9, 1, 10, 4, 3, 8, 6, 5},
                  8,
                  {3, 1, 6, 5, 9, 8, 0, 7}},
        LightCase{"SixPointLightsThenTheFirstTwoDirectional",
                  {D, P, D, P, P, D, P, P, D, P},
                  {0, 6, 0, 5, 4, 0, 3, 2, 0, 1},
                  8,
                  {9, 7, 6, 4, 3, 1, 0, 2}},
        LightCase{"SpotLightsCountAsPointLights", {S, D, P}, {2, 0, 1}, 8, {2, 0, 1}},
        LightCase{"LightsOfTypeNoneAreNeverSelected", {N, P, N, D}, {0, 1, 0, 0}, 8, {1, 3}},
        LightCase{"TheMaximumCutsDirectionalLightsFirst", {D, P, P}, {0, 1, 2}, 2, {1, 2}},
        LightCase{"EquallyDistantLightsKeepTableOrder", {P, P, P}, {1, 1, 1}, 8, {0, 1, 2}},
        LightCase{"NoLights", {}, {}, 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantolux
