// The Logo theme: the turn period, the drift inside its box, the eye distance
// that makes the scene fill a share of the view, and what a frame rewrites.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/Renderer.h"
#include "settings/SettingsNode.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/ScriptedClock.h"
#include "support/TestSupport.h"
#include "themes/Theme_Logo.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::RenderScene;
using test::Rgba;

constexpr float kSqrt3 = 1.7320508f;
const float kSin22_5 = std::sin(22.5f * std::numbers::pi_v<float> / 180.0f);

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A camera key in the x–y orbit plane with up +z, as a scene authored with z
// up has it.
CameraState zUpView(float fieldOfView = 45.0f) {
    CameraState state = test::perspectiveView(Vec3(0, -10, 0), Vec3(0, 1, 0), fieldOfView);
    state.up = Vec3(0, 0, 1);
    return state;
}

// ---- the drift box ----

// The example path: from the centre along (1, 0.5, 0) at full speed.
LogoDrift exampleDrift() {
    LogoDrift drift;
    drift.direction = normalise(Vec3(1.0f, 0.5f, 0.0f));
    return drift;
}

struct DriftCase {
    int frame;
    Vec3 offset;
    Vec3 direction;
};

TEST(LogoDrift, ExamplePathHitsAWallEveryTenthFrame) {
    const DriftCase cases[] = {
        {9, Vec3(8.0498f, 4.0249f, 0), Vec3(0.8944f, 0.4472f, 0)},   // not yet at the wall
        {10, Vec3(8.9f, 4.45f, 0), Vec3(-0.8944f, 0.4472f, 0)},      // x = 10, rest of the step dropped
        {20, Vec3(0.0f, 8.9f, 0), Vec3(-0.8944f, -0.4472f, 0)},      // y = 10
        {30, Vec3(-8.9f, 4.45f, 0), Vec3(0.8944f, -0.4472f, 0)},     // x = -10
    };
    LogoDrift drift = exampleDrift();
    int frame = 0;
    for (const DriftCase& c : cases) {
        while (frame < c.frame) {
            drift.step(1.0f);
            ++frame;
        }
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        expectNear(drift.offset, c.offset, 2e-3f, "offset");
        expectNear(drift.direction, c.direction, 1e-4f, "direction");
    }
}

TEST(LogoDrift, HitLeavesTheOffsetAtTheMarginInsideTheWall) {
    LogoDrift drift = exampleDrift();
    for (int i = 0; i < 9; ++i) drift.step(1.0f);
    // t = (1.1 − DP) / DT for the wall x = 10: about 0.9505 of this step.
    const float before = drift.offset.x;
    const float t = (1.1f - (10.0f - before)) / -drift.direction.x;
    EXPECT_NEAR(t, 0.9505f, 1e-3f);
    drift.step(1.0f);
    EXPECT_NEAR(drift.offset.x, 10.0f - LogoDrift::kMargin, 1e-4f);
}

struct WallCase {
    const char* name;
    Vec3 offset;
    Vec3 direction;
    Vec3 offsetAfter;
    Vec3 directionAfter;
};

class LogoDriftWalls : public ::testing::TestWithParam<WallCase> {};

TEST_P(LogoDriftWalls, OneStep) {
    const WallCase& c = GetParam();
    LogoDrift drift;
    drift.offset = c.offset;
    drift.direction = c.direction;
    drift.step(0.5f);
    expectNear(drift.offset, c.offsetAfter, 1e-5f, "offset");
    expectNear(drift.direction, c.directionAfter, 1e-5f, "direction");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogoDriftWalls,
    ::testing::Values(
        // Within the margin and moving out: reflected on the spot (t = 0).
        WallCase{"InsideMargin", Vec3(9.5f, 0, 0), Vec3(1, 0, 0), Vec3(9.5f, 0, 0), Vec3(-1, 0, 0)},
        // Up to 1 unit beyond the wall still counts as reaching it.
        WallCase{"JustBeyond", Vec3(10.8f, 0, 0), Vec3(1, 0, 0), Vec3(10.8f, 0, 0), Vec3(-1, 0, 0)},
        // More than 1 unit beyond: left to drift on outwards.
        WallCase{"FarBeyond", Vec3(11.5f, 0, 0), Vec3(1, 0, 0), Vec3(12.0f, 0, 0), Vec3(1, 0, 0)},
        // Moving away from the nearest wall: a plain step.
        WallCase{"MovingAway", Vec3(9.5f, 0, 0), Vec3(-1, 0, 0), Vec3(9.0f, 0, 0), Vec3(-1, 0, 0)},
        // Too far from the wall for this step to reach the margin.
        WallCase{"OutOfReach", Vec3(0, -5, 0), Vec3(0, -1, 0), Vec3(0, -5.5f, 0), Vec3(0, -1, 0)},
        // Heading into a corner: only the first wall in order (x = 10) reflects.
        WallCase{"CornerFirstWallOnly", Vec3(9, 9, 0), Vec3(0.7071068f, 0.7071068f, 0), Vec3(9, 9, 0),
                 Vec3(-0.7071068f, 0.7071068f, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- turn period and camera placement ----

struct PeriodCase {
    int32_t rotation;
    uint32_t period;
};

class LogoTurnPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(LogoTurnPeriod, FromRotationSetting) {
    EXPECT_EQ(logoTurnPeriod(float(GetParam().rotation) * 0.001f), GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Rotations, LogoTurnPeriod,
                         ::testing::Values(PeriodCase{0, 10500}, PeriodCase{1000, 500}, PeriodCase{500, 5500},
                                           // Beyond the slider: held at 1 ms instead of dividing by zero.
                                           PeriodCase{1050, 1}, PeriodCase{5000, 1}));

TEST(LogoTurnAngle, OneFullTurnPerPeriod) {
    EXPECT_FLOAT_EQ(logoTurnAngle(0, 500), 0.0f);
    EXPECT_NEAR(logoTurnAngle(125, 500), std::numbers::pi_v<float> / 2, 1e-6f);
    EXPECT_NEAR(logoTurnAngle(250, 500), std::numbers::pi_v<float>, 1e-6f);
    EXPECT_FLOAT_EQ(logoTurnAngle(500, 500), 0.0f);
    EXPECT_FLOAT_EQ(logoTurnAngle(10500 + 2625, 10500), logoTurnAngle(2625, 10500));
}

struct EyeCase {
    float size;
    float fieldOfView;  // the key's authored one
    float eyeDistance;  // in radii
};

class LogoEyeDistance : public ::testing::TestWithParam<EyeCase> {};

TEST_P(LogoEyeDistance, SphereFillsTheShareOfTheView) {
    const EyeCase& c = GetParam();
    const Vec3 centre(2, 3, 4);
    const float r = 1.5f;
    CameraState state = zUpView(c.fieldOfView);
    aimLogoCamera(state, {centre, r, 0.0f, c.size, Vec3(0.0f)});
    EXPECT_NEAR(glm::length(state.position - centre), c.eyeDistance * r, 1e-4f * r);
    // Near and far enclose the sphere; the field of view becomes 45 degrees.
    EXPECT_NEAR(state.nearDistance, c.eyeDistance * r - r, 1e-4f);
    EXPECT_NEAR(state.farDistance, c.eyeDistance * r + r, 1e-4f);
    EXPECT_EQ(state.fieldOfView, 45.0f);
    // Angle 0: the eye on +x of the centre, looking back at it.
    expectNear(state.direction, Vec3(-1, 0, 0), 1e-6f, "direction");
    expectNear(normalise(centre - state.position), state.direction, 1e-6f, "looks at the centre");
    expectNear(state.up, Vec3(0, 0, 1), 0.0f, "up is kept");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LogoEyeDistance,
    ::testing::Values(EyeCase{1.0f, 45.0f, 1.0f / kSin22_5},                        // about 2.613
                      EyeCase{0.0f, 45.0f, 9.1f / kSin22_5 - 8.1f},                 // 9.1 r / sin h − 8.1 r
                      EyeCase{0.5f, 45.0f, 5.05f / kSin22_5 - 4.05f},
                      // The first frame reads the authored field of view: h = 30 degrees.
                      EyeCase{1.0f, 60.0f, 2.0f}));

TEST(LogoCamera, OrbitTurnsAboutZClockwiseSeenFromAbove) {
    CameraState state = zUpView();
    aimLogoCamera(state, {Vec3(0.0f), 1.0f, std::numbers::pi_v<float> / 2, 1.0f, Vec3(0.0f)});
    // O = (cos A, −sin A, 0): a quarter turn puts the eye on −y.
    expectNear(normalise(state.position), Vec3(0, -1, 0), 1e-6f, "eye");
    expectNear(state.direction, Vec3(0, 1, 0), 1e-6f, "direction");
}

TEST(LogoCamera, DriftShiftsSidewaysAndUpWithinTheViewHeight) {
    const float r = 1.0f;
    const float h = 22.5f * std::numbers::pi_v<float> / 180.0f;
    CameraState centred = zUpView();
    aimLogoCamera(centred, {Vec3(0.0f), r, 0.0f, 1.0f, Vec3(0.0f)});
    CameraState shifted = zUpView();
    aimLogoCamera(shifted, {Vec3(0.0f), r, 0.0f, 1.0f, Vec3(8.9f, -4.45f, 0.0f)});

    const float q = centred.nearDistance + r;
    const float largestShift = q * std::tan(h) - r / std::cos(h);
    // Side axis N = up × direction = z × (−x) = −y.
    const Vec3 expected = Vec3(0, -1, 0) * (0.89f * largestShift) + Vec3(0, 0, 1) * (-0.445f * largestShift);
    expectNear(shifted.position - centred.position, expected, 1e-5f, "shift");
    expectNear(shifted.direction, centred.direction, 0.0f, "the view direction does not change");

    // At the largest shift the sphere just touches the view's top edge: the
    // angle between the view direction and the centre is h minus the sphere's
    // angular radius.
    CameraState edge = zUpView();
    aimLogoCamera(edge, {Vec3(0.0f), r, 0.0f, 1.0f, Vec3(0.0f, 10.0f, 0.0f)});
    const Vec3 toCentre = -edge.position;
    const float offAxis = std::acos(glm::dot(normalise(toCentre), edge.direction));
    EXPECT_NEAR(offAxis + std::asin(r / glm::length(toCentre)), h, 1e-4f);
}

// ---- the theme on the headless context ----

class LogoThemeTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSize = 48;

    HeadlessContext context{kSize, kSize};
    test::SceneGuard guard;
    test::InstalledScriptedClock now{1000};
    Theme_Logo theme;  // writes the setting defaults

    // A red box of half-size 1 around (2, 3, 4), lit by the ambient light
    // alone so every face shows; camera 0 authored with z up.
    void buildScene() {
        RenderScene s(Colour(0, 0, 1, 1), Colour(1, 1, 1, 1));
        s.addCamera(zUpView());
        s.addModel(int32_t(s.addBox(1.0f)), s.addMaterial(Colour(0, 0, 0, 1), Colour(1, 0, 0, 1)),
                   test::translation(2, 3, 4));
        s.finish();
        scene().playback.framesPerSecond = 25;
        scene().playback.frameCount = 100;
    }

    static void set(const char* path, int32_t value) { writeSetting(settingsRoot(), path, value); }
    static CameraState key0() { return scene().cameras[0]->keys.keys()[0].value; }
    static Vec3 centre() { return Vec3(2, 3, 4); }
};

TEST_F(LogoThemeTest, InitialiseMeasuresTheSceneAndLogsIt) {
    buildScene();
    test::LogCapture log;
    theme.initialise();
    expectNear(theme.sceneCentre(), centre(), 1e-6f, "centre");
    EXPECT_NEAR(theme.sceneRadius(), kSqrt3, 1e-6f);
    expectNear(theme.drift().direction, Vec3(0.8944272f, 0.4472136f, 0), 1e-6f, "drift direction");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Theme_Logo::Initialise()", "\tScene centre is 2.00 3.00 4.00",
                                                      "\tScene bounding radius is 1.73"}));
    EXPECT_TRUE(theme.clock().paused()) << "the clock starts with the first frame, not with initialise";
}

TEST_F(LogoThemeTest, TurnPeriodFollowsTheRotationSetting) {
    buildScene();
    for (const PeriodCase& c : {PeriodCase{1000, 500}, PeriodCase{0, 10500}}) {
        SCOPED_TRACE(c.rotation);
        Theme_Logo logo;  // a fresh clock; its constructor writes the defaults
        set(Theme_Logo::kRotationSetting, c.rotation);
        set(Theme_Logo::kSpeedSetting, 0);
        logo.initialise();
        const uint32_t start = now.now();
        const auto eyeAt = [&](uint32_t elapsed) {
            now.set(start + elapsed);
            logo.advance();
            return normalise(key0().position - centre());
        };
        expectNear(eyeAt(0), Vec3(1, 0, 0), 1e-5f, "start");
        expectNear(eyeAt(c.period / 4), Vec3(0, -1, 0), 1e-5f, "quarter period");
        expectNear(eyeAt(c.period / 2), Vec3(-1, 0, 0), 1e-5f, "half period");
        expectNear(eyeAt(c.period), Vec3(1, 0, 0), 1e-5f, "whole period");
        expectNear(eyeAt(c.period + c.period / 4), Vec3(0, -1, 0), 1e-5f, "second turn");
    }
}

TEST_F(LogoThemeTest, DriftAdvancesOneStepPerFrameWhateverTheTime) {
    buildScene();
    set(Theme_Logo::kSpeedSetting, 1000);
    theme.initialise();
    for (int frame = 1; frame <= 10; ++frame) theme.advance();  // the clock does not move
    expectNear(theme.drift().offset, Vec3(8.9f, 4.45f, 0), 2e-3f, "tenth frame");
    expectNear(theme.drift().direction, Vec3(-0.8944f, 0.4472f, 0), 1e-4f, "tenth frame");
}

// A lower frame cap draws fewer frames, each standing for more time: the
// drift keeps its speed per second instead of playing in slow motion.
TEST_F(LogoThemeTest, DriftKeepsItsSpeedAtALowerFrameCap) {
    buildScene();
    set(Theme_Logo::kSpeedSetting, 1000);
    set("Renderer/MaxFps", 30);
    theme.initialise();
    for (int frame = 1; frame <= 5; ++frame) theme.advance();  // the clock does not move
    // Five frames at 30 a second: the ten steps of the sixty-a-second run.
    expectNear(theme.drift().offset, Vec3(8.9f, 4.45f, 0), 2e-3f, "fifth frame");
    expectNear(theme.drift().direction, Vec3(-0.8944f, 0.4472f, 0), 1e-4f, "fifth frame");
    set("Renderer/MaxFps", 60);  // the settings tree outlives the test
}

TEST_F(LogoThemeTest, SpeedZeroKeepsTheSceneCentred) {
    buildScene();
    set(Theme_Logo::kSpeedSetting, 1000);
    theme.initialise();
    for (int frame = 0; frame < 6; ++frame) theme.advance();
    ASSERT_GT(glm::length(theme.drift().offset), 1.0f);
    const CameraState drifted = key0();
    EXPECT_GT(glm::length(normalise(centre() - drifted.position) - drifted.direction), 1e-3f)
        << "a drifted scene is off the view's axis";

    set(Theme_Logo::kSpeedSetting, 0);
    theme.advance();
    expectNear(theme.drift().offset, Vec3(0.0f), 0.0f, "offset");
    const CameraState centred = key0();
    expectNear(normalise(centre() - centred.position), centred.direction, 1e-6f, "centre on the view axis");

    theme.frame();
    const Rgba middle = context.pixel(kSize / 2, kSize / 2);
    EXPECT_GT(middle.r, 200);
    EXPECT_EQ(middle.b, 0) << "the box, not the background, fills the middle of the view";
}

TEST_F(LogoThemeTest, DriftedSceneStaysWhollyInsideTheView) {
    buildScene();
    set(Theme_Logo::kSizeSetting, 1000);  // the sphere fills the view height
    set(Theme_Logo::kSpeedSetting, 1000);
    theme.initialise();
    for (int frame = 0; frame < 10; ++frame) theme.frame();  // the tenth frame hits x = 10
    ASSERT_NEAR(theme.drift().offset.x, 8.9f, 2e-3f);
    const std::vector<uint8_t> pixels = context.pixels();
    bool anyRed = false;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const Rgba p = context.pixelIn(pixels, x, y);
            anyRed = anyRed || p.r > 200;
            if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) {
                ASSERT_EQ(p, (Rgba{0, 0, 255, 255})) << "edge pixel " << x << "," << y;
            }
        }
    EXPECT_TRUE(anyRed);
}

TEST_F(LogoThemeTest, OnlyTheFirstKeyOfCameraZeroIsRewritten) {
    buildScene();
    CameraState authored = zUpView();
    authored.position = Vec3(7, 7, 7);
    scene().cameras[0]->keys.setKeys({{0, 0, zUpView()}, {1, 10, authored}});
    scene().cameras.push_back(std::make_unique<Camera>());
    scene().cameras[1]->keys.setKeys({{0, 10, authored}});
    theme.initialise();
    theme.advance();
    EXPECT_NE(key0().position, zUpView().position);
    EXPECT_EQ(key0().fieldOfView, 45.0f);
    EXPECT_EQ(scene().cameras[0]->keys.keys()[1].value.position, authored.position);
    EXPECT_EQ(scene().cameras[1]->keys.keys()[0].value.position, authored.position);
}

TEST_F(LogoThemeTest, SceneWithoutModelsKeepsTheAuthoredViewAndDrawsTheBackground) {
    RenderScene s(Colour(0, 1, 0, 1));
    s.addCamera(zUpView());
    s.finish();
    theme.initialise();
    theme.frame();
    EXPECT_EQ(key0().position, zUpView().position);
    EXPECT_EQ(context.pixel(kSize / 2, kSize / 2), (Rgba{0, 255, 0, 255}));
}

TEST_F(LogoThemeTest, SceneWithoutCamerasDrawsTheBackground) {
    RenderScene s(Colour(0, 1, 0, 1));
    s.addModel(int32_t(s.addBox(1.0f)), s.addMaterial(Colour(1, 0, 0, 1)));
    s.finish();
    theme.initialise();
    theme.frame();
    EXPECT_EQ(context.pixel(kSize / 2, kSize / 2), (Rgba{0, 255, 0, 255}));
}

} // namespace
} // namespace vantolux
