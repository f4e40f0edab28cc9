// The Dynamics theme's world: body counts, scales, frustum walls, the log of
// initialise, update and finalise, the scenes it cannot simulate, and the
// theme interface values.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "io/OutputStream.h"
#include "render/GLHeaders.h"
#include "settings/SettingsNode.h"
#include "support/DynamicsStage.h"

namespace vantolux {
namespace {

using test::DynamicsSettings;
using test::DynamicsStage;

// Objects and size are raw slider positions, signed so that a row can also hold a value below the
// slider's range.
struct CountCase {
    int32_t objects;
    int32_t size;
    uint32_t bodies;
};

class BodyCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(BodyCountTest, FollowsObjectsAndSizeInSinglePrecision) {
    const CountCase c = GetParam();
    EXPECT_EQ(dynamicsBodyCount(sliderFraction(c.objects), sliderFraction(c.size)), c.bodies)
        << "Objects " << c.objects << ", Size " << c.size;
}

// The rows fit one body plus a tenth of Objects, and above Size 500 that tenth is multiplied by 1
// - 0.8 * Size / 1000, then cut to a whole number. For 1000 and 501 this is 100 * 0.5992 = 59.92,
// so 59 + 1 = 60; at Size 500 there is no reduction yet, hence 51 for the row 500, 500.
INSTANTIATE_TEST_SUITE_P(Table, BodyCountTest,
                         ::testing::Values(CountCase{0, 0, 1}, CountCase{1000, 0, 101}, CountCase{1000, 1000, 21},
                                           CountCase{500, 1000, 11}, CountCase{500, 500, 51},
                                           CountCase{1000, 501, 60},
                                           // whole in exact arithmetic, one lower in floats
                                           CountCase{1000, 600, 52}, CountCase{0, 1000, 1},
                                           // a damaged registry value is held to the slider's range
                                           CountCase{5000, 0, 101}, CountCase{-20, 0, 1},
                                           CountCase{1000, -400, 101}, CountCase{1000, 3000, 21}));

TEST(DynamicsWorld, UpdateBuildsTheCountedBodiesEachWithABoxAndABody) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    // The arguments are objects, speed, size and type, so this is the 1000, 600 row of the count
    // table: 52 bodies.
    Theme_Dynamics& theme = stage.start({1000, 500, 600, Theme_Dynamics::kTumbling});
    ASSERT_EQ(theme.bodies().size(), 52u);
    for (const PhysicsBody& body : theme.bodies()) {
        EXPECT_NE(body.box, nullptr);
        EXPECT_NE(body.body, nullptr);
        EXPECT_EQ(body.model, stage.scene().tables().renderableModels[0]);
        // ODE keeps raw pointers back to the PhysicsBody, in the box and in the body alike. The
        // elements must therefore stay at their addresses once these pointers are set; a container
        // that moved them afterwards would leave both dangling.
        EXPECT_EQ(dGeomGetData(body.box), &body);
        EXPECT_EQ(dBodyGetData(body.body), &body);
        EXPECT_EQ(dGeomGetBody(body.box), body.body);
    }
    // Moving a slider rebuilds: every old box and body goes, the new count comes.
    test::writeDynamicsSettings({0, 500, 0, Theme_Dynamics::kTumbling});
    // Writing the settings alone changes no body; update() reads them and rebuilds.
    theme.update();
    EXPECT_EQ(theme.bodies().size(), 1u);
    // The space counts walls and boxes together, so a box left over from the 52 earlier bodies
    // would raise this number. The top wall is the sixth and is absent in a tumbling scene.
    EXPECT_EQ(dSpaceGetNumGeoms(theme.space()), 5 + 1) << "five walls and one box";
}

// Three scales are linked here: mesh to world times world to physics gives mesh to physics. With a
// largest extent of 4 that is 0.1 / 4 = 0.025, times 5 = 0.125.
TEST(DynamicsWorld, ScalesAtSizeZeroMakeTheLargestGeometryATenthOfAWorldUnit) {
    DynamicsStage stage;
    stage.addBoxModel(0.5f);
    stage.addBoxModel(2.0f);  // the largest: 4 units
    const Theme_Dynamics& theme = stage.start({100, 500, 0, Theme_Dynamics::kBouncing});
    EXPECT_FLOAT_EQ(theme.view().largestExtent, 4.0f);
    // The largest geometry measures 0.5 physics units, so a world size of 0.1 gives 0.5 / 0.1 = 5.
    EXPECT_NEAR(theme.scales().worldToPhysics, 5.0f, 1e-6f);
    EXPECT_FLOAT_EQ(theme.scales().meshToWorld, 0.1f / 4.0f);
    EXPECT_NEAR(theme.scales().meshToPhysics, 0.5f / 4.0f, 1e-7f);
}

TEST(DynamicsWorld, SizeGrowsTheBodiesWithTheNearViewHeight) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    const Theme_Dynamics& theme = stage.start({100, 500, 1000, Theme_Dynamics::kBouncing});
    // Half the 45 degree field of view, turned into radians; twice its tangent is the height of
    // the view at distance 1, about 0.828.
    const float t = std::tan(45.0f * 0.5f * 0.017453292f);
    EXPECT_NEAR(theme.view().nearViewHeight, 2.0f * t * 1.0f, 1e-6f);
    EXPECT_NEAR(theme.view().deepViewHeight, 2.0f * t * 11.0f, 1e-5f);
    // At full Size a third of the near view height is added to the base of 0.1: 0.828 / 3 + 0.1 is
    // about 0.376, which makes the world to physics scale about 1.33 instead of 5.
    const float worldSize = theme.view().nearViewHeight / 3.0f + 0.1f;
    EXPECT_NEAR(theme.scales().worldToPhysics, 0.5f / worldSize, 1e-6f);
    EXPECT_NEAR(theme.scales().meshToPhysics, 0.25f, 1e-6f) << "0.5 over the largest extent, whatever the size";
}

// Only a plane's distance is scaled to physics units; its normal is a direction and stays as it
// is. At Size 0 the scale is 5, so the near plane's w goes from -1 to -5.
TEST(DynamicsWorld, WallsAreCameraZeroFrustumInPhysicsUnits) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    const Theme_Dynamics& theme = stage.start({0, 500, 0, Theme_Dynamics::kTumbling});
    const FrustumPlanes& frustum = stage.scene().tables().cameras[0]->frustumPlanes;
    const float scale = theme.scales().worldToPhysics;
    // Near plane of a camera at the origin looking along +y with near 1.
    EXPECT_NEAR(frustum[kNearPlane].y, 1.0f, 1e-5f);
    EXPECT_NEAR(frustum[kNearPlane].w, -1.0f, 1e-5f);
    for (int i = 0; i < 6; ++i) {
        const Plane& plane = theme.physicsPlanes()[i];
        EXPECT_EQ(Vec3(plane), Vec3(frustum[i])) << "plane " << i;
        EXPECT_FLOAT_EQ(plane.w, frustum[i].w * scale) << "plane " << i;
        if (i == kTopPlane) {
            EXPECT_EQ(theme.planeGeometry(i), nullptr) << "no top wall until a bouncing frame";
            continue;
        }
        ASSERT_NE(theme.planeGeometry(i), nullptr) << "plane " << i;
        // ODE describes a plane as ax + by + cz = d, while the frustum planes use ax + by + cz + w
        // = 0, so d is the negated w. For the near wall that gives 5, plus the 0.001 offset:
        // 5.001.
        dVector4 params;
        dGeomPlaneGetParams(theme.planeGeometry(i), params);
        EXPECT_NEAR(params[0], plane.x, 1e-6);
        EXPECT_NEAR(params[1], plane.y, 1e-6);
        EXPECT_NEAR(params[2], plane.z, 1e-6);
        // The near wall stands 0.001 physics units inside the view.
        EXPECT_NEAR(params[3], (i == kNearPlane ? 0.001f : 0.0f) - plane.w, 1e-5) << "plane " << i;
        // A wall carries no data pointer whereas a body's box points to its PhysicsBody, so the
        // pointer tells the two kinds of geometry apart.
        EXPECT_EQ(dGeomGetData(theme.planeGeometry(i)), nullptr);
    }
}

TEST(DynamicsWorld, InitialiseReadsCameraZeroAndSetsTheWorldUp) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    const Theme_Dynamics& theme = stage.start();
    EXPECT_FLOAT_EQ(theme.view().fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(theme.view().nearDistance, 1.0f);
    EXPECT_FLOAT_EQ(theme.view().farDistance, 10.0f);
    // The tolerance leaves room for ODE built in single precision, where the nearest float to 1e-5
    // is off by about 2.5e-13.
    EXPECT_NEAR(dWorldGetCFM(theme.world()), 1e-5, 1e-12);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(stage.scene().tables().models[0]->lastUpdatedFrame, 0u);
}

// The trace of initialise with one body, then of a rebuild over it, then of
// finalise: every line, with its indentation.
TEST(DynamicsWorld, LogsInitialiseUpdateAndFinalise) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    // The capture begins after the model is added and before the start, so the first line it holds
    // is that of initialise().
    test::LogCapture log;
    Theme_Dynamics& theme = stage.start({0, 500, 0, Theme_Dynamics::kTumbling});
    // These lines are indented for a reset nested in update(), itself nested in initialise(). The
    // direct update() further down logs the same steps one tab shallower. The box of 2 mesh units
    // times 0.25 gives the 0.5 dimensions.
    const std::vector<std::string> resetLines = {
        "\t\tTheme_Dynamics::resetModel()",
        "\t\t\tModel physics dimension are width: 0.500000 height: 0.500000 length: 0.500000",
        "\t\t\tResetting to tumbling position",
        "\t\t\tSetting body and geometry properties",
        "\t\t\tCreating body and geometry",
    };
    std::vector<std::string> expected = {
        "Theme_Dynamics::initialise()",
        "\tCreated, world, space and contacts",
        "\tCamera field of view is 45.00",
        "\tCamera near clip plane at 1.00",
        "\tCamera far clip plane at 10.00",
        "\tCalculating scales",
        "\tTheme_Dynamics::update()",
        "\t\tMesh to world scale is 0.050000",
        "\t\tWorld to physics scale is 5.000000",
        "\t\tMesh to physics scale is 0.250000",
        "\t\tCreated frustum collision planes",
        "\t\tReseting models",
    };
    expected.insert(expected.end(), resetLines.begin(), resetLines.end());
    expected.push_back("\t\tModels reset");
    EXPECT_EQ(log.lines(), expected);

    // Changing the type between the two runs makes the second log name the bouncing position, so
    // it cannot be mistaken for a repeat of the first.
    writeSetting(settingsRoot(), Theme_Dynamics::kTypeSetting, Theme_Dynamics::kBouncing);
    theme.update();
    theme.finalise();
    // The old geometry and body go after the new walls are made and before the models are reset.
    // Each destroy line appears once because Objects 0 gives a single body.
    std::vector<std::string> rebuild = {
        "Theme_Dynamics::update()",
        "\tMesh to world scale is 0.050000",
        "\tWorld to physics scale is 5.000000",
        "\tMesh to physics scale is 0.250000",
        "\tCreated frustum collision planes",
        "\tDestroying geometry",
        "\tDestroying body",
        "\tReseting models",
        "\tTheme_Dynamics::resetModel()",
        "\t\tModel physics dimension are width: 0.500000 height: 0.500000 length: 0.500000",
        "\t\tResetting to bouncing position",
        "\t\tSetting body and geometry properties",
        "\t\tCreating body and geometry",
        "\tModels reset",
        "Theme_Dynamics::finalise()",
        "\tDestroying physics",
    };
    const std::vector<std::string> lines = log.lines();
    // The log still holds the lines of the start, so the rebuild is what follows them. This check
    // has to come first: with fewer lines, the iterator in the next statement would point past the
    // end.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + std::ptrdiff_t(expected.size()), lines.end()), rebuild);
}

// Runs one theme object through a whole cycle: start, finalise, an update() without a world, and a
// second initialise(). Objects 100 gives 10 + 1 bodies both times, which shows that the settings
// outlive the physics.
TEST(DynamicsWorld, FinaliseDestroysThePhysicsAndAnotherWindowStartsAfresh) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({100, 500, 0, Theme_Dynamics::kBouncing});
    EXPECT_EQ(theme.bodies().size(), 11u);
    theme.finalise();
    EXPECT_FALSE(theme.initialised());
    EXPECT_TRUE(theme.bodies().empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(theme.planeGeometry(i), nullptr);

    // A dialog slider with no preview running has no world to rebuild.
    theme.update();
    EXPECT_TRUE(theme.bodies().empty());

    theme.initialise();  // the next preview window
    EXPECT_TRUE(theme.initialised());
    EXPECT_EQ(theme.bodies().size(), 11u);
}

// Scenes the physics cannot hold: the frame still clears to the background.
struct UnplaceableCase {
    const char* name;
    void (*build)(DynamicsStage&);
};

class UnplaceableSceneTest : public ::testing::TestWithParam<UnplaceableCase> {};

TEST_P(UnplaceableSceneTest, PlacesNoBodiesAndDrawsTheBackground) {
    DynamicsStage stage;
    GetParam().build(stage);
    // Objects 1000 would ask for 101 bodies, so an empty list comes from the scene and not from
    // the slider.
    Theme_Dynamics& theme = stage.start({1000, 500, 0, Theme_Dynamics::kBouncing});
    EXPECT_FALSE(theme.canPlaceBodies());
    EXPECT_TRUE(theme.bodies().empty());
    for (int i = 0; i < 3; ++i) {
        stage.clock().advance(40);
        theme.frame();
    }
    const test::Rgba background{0, 0, 64, 255};
    const std::vector<uint8_t> pixels = stage.context().pixels();
    // Samples every seventh pixel in both directions, and the assertion stops at the first
    // mismatch, so a wrong frame does not produce a failure for each sampled pixel.
    for (uint32_t y = 0; y < stage.context().height(); y += 7)
        for (uint32_t x = 0; x < stage.context().width(); x += 7)
            ASSERT_EQ(stage.context().pixelIn(pixels, x, y), background) << x << ", " << y;
}

// The three cases fail differently: a geometry of zero extent, by which no scale can be divided; a
// model whose geometry index is -1; and a geometry that no model shows.
INSTANTIATE_TEST_SUITE_P(
    Scenes, UnplaceableSceneTest,
    ::testing::Values(UnplaceableCase{"PointGeometry", [](DynamicsStage& s) { s.addBoxModel(0.0f); }},
                      UnplaceableCase{"NoRenderableModel",
                                      [](DynamicsStage& s) { s.scene().addModel(-1, s.material()); }},
                      UnplaceableCase{"GeometryWithoutModel", [](DynamicsStage& s) { s.scene().addBox(1.0f); }}),
    [](const ::testing::TestParamInfo<UnplaceableCase>& info) { return std::string(info.param.name); });

TEST(DynamicsWorld, ConstructorWritesTheSettingDefaults) {
    // None of these values equals its default, so a setting the constructor failed to write would
    // be noticed.
    test::writeDynamicsSettings({7, 8, 9, 2});
    Theme_Dynamics theme;
    SettingsNode& root = settingsRoot();
    EXPECT_EQ(readSetting(root, Theme_Dynamics::kObjectsSetting), 500);
    EXPECT_EQ(readSetting(root, Theme_Dynamics::kSpeedSetting), 500);
    EXPECT_EQ(readSetting(root, Theme_Dynamics::kSizeSetting), 0);
    EXPECT_EQ(readSetting(root, Theme_Dynamics::kTypeSetting), 1);
    EXPECT_EQ(root.path(Theme_Dynamics::kTypeSetting).kind(), SettingsNode::kInteger);
    // Construction touches only the settings; bodies appear with initialise().
    EXPECT_TRUE(theme.bodies().empty());
}

TEST(DynamicsWorld, InterfaceValuesAndSelector) {
    Theme_Dynamics dynamics;
    // The calls go through the base class, as a caller that holds only a Theme would make them.
    Theme& theme = dynamics;
    EXPECT_EQ(theme.dialogTemplate(), 347);
    EXPECT_EQ(theme.previewWidth(), 260);
    EXPECT_EQ(theme.previewHeight(), 260);
    EXPECT_EQ(theme.previewLeft(), 12);
    EXPECT_EQ(theme.previewTop(), 12);
    VectorOutputStream out;
    theme.writeSelector(out);
    // The selector is written as four bytes, the width the theme factory reads back, and for this
    // theme they are all zero.
    EXPECT_EQ(out.bytes(), std::vector<uint8_t>({0, 0, 0, 0}));
}

} // namespace
} // namespace vantolux
