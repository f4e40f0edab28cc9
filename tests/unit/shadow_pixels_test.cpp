// Shadows as a person sees them in frames drawn by renderScene: the ground
// under an occluder darker than beside it, exactly where and while a
// shadow-casting light says so.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "settings/SettingsNode.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/ShadowEdges.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::perspectiveView;
using test::RenderScene;
using test::Rgba;
using test::scaling;
using test::translation;

constexpr uint32_t kSize = 64;
// The camera looks straight down at the ground (z = 0) from z = 10 with a
// 45° field: ground x = ±4.14 fills the frame.
constexpr float kPixelsPerUnit = 32.0f / 4.1421356f;
constexpr uint8_t kAmbientOnly = 51;  // ambient 0.2 on a white ground

uint32_t columnOf(float x) { return uint32_t(32.0f + x * kPixelsPerUnit); }
uint32_t rowOf(float y) { return uint32_t(32.0f - y * kPixelsPerUnit); }

::testing::AssertionResult near(const Rgba& a, const Rgba& b, int tolerance = 3) {
    if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ") vs rgb("
                                         << int(b.r) << ", " << int(b.g) << ", " << int(b.b) << ")";
}

// A white ground that receives shadows, and flat occluders above it that
// cast them; the occluders are blue so they are never mistaken for ground.
class ShadowScene {
public:
    ShadowScene() : s(Colour(0, 0, 0, 1), Colour(0.2f, 0.2f, 0.2f, 1)) {
        s.addCamera(perspectiveView(Vec3(0, 0, 10), Vec3(0, 0, -1)));
        white = s.addMaterial(Colour(1, 1, 1, 1), Colour(1, 1, 1, 1));
        blue = s.addMaterial(Colour(0, 0, 1, 1), Colour(0, 0, 1, 1));
        Model& ground = s.addModel(int32_t(s.addSquare(6)), white);
        ground.receivesShadows = true;
        occluderSquare = s.addSquare(0.5f);
        test::addEdges(occluderSquare);
    }

    Model& addOccluder(const Matrix& transform) {
        Model& occluder = s.addModel(int32_t(occluderSquare), blue, transform);
        occluder.castsShadows = true;
        return occluder;
    }

    Light& addLight(uint32_t type, const Vec4& position, const Colour& colour, bool casts = true) {
        Light& light = *s.tables().lights[s.addLight(type, position, colour)];
        light.castsShadows = casts;
        return light;
    }

    RenderScene s;
    uint32_t white = 0, blue = 0, occluderSquare = 0;
};

class ShadowPixels : public ::testing::Test {
protected:
    HeadlessContext context{kSize, kSize};
    test::SceneGuard guard;

    void SetUp() override {
        ASSERT_TRUE(context.initialised());
        ASSERT_GT(OpenGL::describedPixelFormat().stencilBits, 0);
        writeSetting(settingsRoot(), "Renderer/Shadows", 1);
    }
    void TearDown() override { writeSetting(settingsRoot(), "Renderer/Shadows", 0); }

    Rgba groundAt(float x, float y) { return context.pixel(columnOf(x), rowOf(y)); }

    // Renders a fresh frame (the scene frame moves on, as in a running
    // screen saver) and reads the ground at (x, y).
    Rgba renderAndRead(float x, float y) {
        renderScene(++frame_);
        return groundAt(x, y);
    }

private:
    uint32_t frame_ = 0;
};

struct LightCase {
    const char* name;
    uint32_t type;
    Vec4 position;
    Vec3 occluder;
    Vec3 shadow;  // on the ground
    Vec3 beside;
};

class ShadowUnderOccluder : public ShadowPixels, public ::testing::WithParamInterface<LightCase> {};

TEST_P(ShadowUnderOccluder, GroundInShadowShowsOnlyAmbientUnlessTheLightCastsNone) {
    const LightCase c = GetParam();
    ShadowScene stage;
    stage.addOccluder(translation(c.occluder.x, c.occluder.y, c.occluder.z));
    Light& light = stage.addLight(c.type, c.position, Colour(1, 1, 1, 1));
    stage.s.finish();

    const Rgba shadowed = renderAndRead(c.shadow.x, c.shadow.y);
    const Rgba besideShadow = groundAt(c.beside.x, c.beside.y);
    EXPECT_TRUE(near(shadowed, Rgba{kAmbientOnly, kAmbientOnly, kAmbientOnly, 255}));
    EXPECT_GT(besideShadow.g, 150);

    light.castsShadows = false;
    const Rgba notCasting = renderAndRead(c.shadow.x, c.shadow.y);
    EXPECT_GT(notCasting.g, shadowed.g + 80);
    EXPECT_TRUE(near(groundAt(c.beside.x, c.beside.y), besideShadow));

    light.castsShadows = true;
    writeSetting(settingsRoot(), "Renderer/Shadows", 0);
    const Rgba plain = renderAndRead(c.shadow.x, c.shadow.y);
    EXPECT_TRUE(near(plain, notCasting));
    EXPECT_TRUE(near(groundAt(c.beside.x, c.beside.y), besideShadow));
}

INSTANTIATE_TEST_SUITE_P(
    Lights, ShadowUnderOccluder,
    ::testing::Values(
        // Light from +x and above: the shadow falls 2 units towards -x.
        LightCase{"Directional", Light::kDirectional, Vec4(1, 0, 1, 0), Vec3(0, 0, 2), Vec3(-2, 0, 0), Vec3(2, 0, 0)},
        // From (3, 0, 5) the square at height 2 lands centred on x = -2, 5/3 as large.
        LightCase{"Point", Light::kPoint, Vec4(3, 0, 5, 1), Vec3(0, 0, 2), Vec3(-2, 0, 0), Vec3(-2, 2.5f, 0)},
        LightCase{"Spot", Light::kSpot, Vec4(3, 0, 5, 1), Vec3(0, 0, 2), Vec3(-2, 0, 0), Vec3(-2, 2.5f, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowPixels, TwoCastingLightsEachMaskOnlyTheirOwnLight) {
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2));
    stage.addLight(Light::kDirectional, Vec4(1, 0, 1, 0), Colour(1, 0, 0, 1));   // red, shadow at x = -2
    stage.addLight(Light::kDirectional, Vec4(-1, 0, 1, 0), Colour(0, 1, 0, 1));  // green, shadow at x = +2
    stage.s.finish();

    const Rgba redShadow = renderAndRead(-2, 0);
    const Rgba greenShadow = groundAt(2, 0);
    const Rgba bothLit = groundAt(0, -3);
    EXPECT_NEAR(redShadow.r, kAmbientOnly, 3);
    EXPECT_GT(redShadow.g, 150);
    EXPECT_GT(greenShadow.r, 150);
    EXPECT_NEAR(greenShadow.g, kAmbientOnly, 3);
    EXPECT_GT(bothLit.r, 150);
    EXPECT_GT(bothLit.g, 150);
    // Between each occluder and its shadow the volume passes over lit
    // ground: drawing one light's volumes must leave the depth of the ground
    // to the next light's pass.
    for (const float x : {-1.0f, 1.0f}) {
        EXPECT_GT(groundAt(x, 0).r, 150) << "x " << x;
        EXPECT_GT(groundAt(x, 0).g, 150) << "x " << x;
    }
}

// Depth-fail counting does not depend on where the eye is: from inside the
// volume the ground under the occluder is still in shadow.
TEST_F(ShadowPixels, CameraInsideTheVolumeSeesTheShadow) {
    ShadowScene stage;
    const CameraState underTheOccluder = perspectiveView(Vec3(0, 0, 3), Vec3(0, 0, -1), 90);
    stage.s.tables().cameras[0]->keys = KeyedTrack<CameraState>({{0, 0, underTheOccluder}});
    stage.addOccluder(translation(0, 0, 5) * scaling(2, 2, 1));  // covers -1..1 straight above
    stage.addLight(Light::kDirectional, Vec4(0, 0, 1, 0), Colour(1, 1, 1, 1));
    stage.s.finish();
    renderScene(1);
    // At 3 units with a 90° field the frame shows x and y from -3 to 3.
    const auto pixelOf = [](float v) { return uint32_t(32.0f + v * 32.0f / 3.0f); };
    EXPECT_NEAR(context.pixel(pixelOf(0), pixelOf(0)).g, kAmbientOnly, 3);
    EXPECT_NEAR(context.pixel(pixelOf(0.6f), pixelOf(-0.6f)).g, kAmbientOnly, 3);
    EXPECT_GT(context.pixel(pixelOf(2.2f), pixelOf(0)).g, 200);
    EXPECT_GT(context.pixel(pixelOf(0), pixelOf(-2.2f)).g, 200);
}

TEST_F(ShadowPixels, CasterOutsideTheViewStillCasts) {
    ShadowScene stage;
    // Two units below the camera the view is only ±0.83 wide: this occluder
    // is culled, yet its shadow lands at x = -2.
    stage.addOccluder(translation(2, 0, 8));
    stage.addLight(Light::kDirectional, Vec4(1, 0, 2, 0), Colour(1, 1, 1, 1));
    stage.s.finish();
    EXPECT_NEAR(renderAndRead(-2, 0).g, kAmbientOnly, 3);
    EXPECT_GT(groundAt(2, 0).g, 150);
}

TEST_F(ShadowPixels, DepthClampOrInfiniteFarPlaneDrawTheSameFrame) {
    if (!OpenGL::supported().NV_depth_clamp) GTEST_SKIP() << "the context offers no depth clamping";
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2));
    stage.addOccluder(translation(1.5f, 1.5f, 4));
    stage.addLight(Light::kPoint, Vec4(3, 0, 5, 1), Colour(1, 0.5f, 0.5f, 1));
    stage.addLight(Light::kDirectional, Vec4(-1, 0.5f, 1, 0), Colour(0, 0.5f, 0.5f, 1));
    stage.s.finish();

    OpenGL::enabled().NV_depth_clamp = true;
    renderScene(1);
    const std::vector<uint8_t> clamped = context.pixels();
    OpenGL::enabled().NV_depth_clamp = false;
    renderScene(2);
    const std::vector<uint8_t> infinite = context.pixels();
    OpenGL::enabled().NV_depth_clamp = true;

    ASSERT_EQ(clamped.size(), infinite.size());
    size_t differing = 0;
    for (size_t i = 0; i < clamped.size(); ++i) differing += std::abs(clamped[i] - infinite[i]) > 3;
    EXPECT_EQ(differing, 0u);
    // And both show a shadow at all.
    EXPECT_LT(context.pixelIn(infinite, columnOf(-2), rowOf(0)).r, 100);
}

struct SingularCase {
    const char* name;
    uint32_t type;
    Vec4 position;
    bool needsInverse;
    Vec3 ordinaryShadow;  // of the ordinary occluder at (0, 1.5, 2)
};

class ShadowSingularCaster : public ShadowPixels, public ::testing::WithParamInterface<SingularCase> {};

// A flattened occluder still shows, but its world matrix has no inverse: a
// positional light cannot be brought into its space, so that caster is
// skipped for the frame with one log line, and the frame goes on with the
// other casters. A directional light needs no inverse and logs nothing.
TEST_P(ShadowSingularCaster, IsSkippedOnlyWhereItsInverseIsNeeded) {
    const SingularCase c = GetParam();
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2) * scaling(1, 1, 0));
    stage.addOccluder(translation(0, 1.5f, 2));  // an ordinary caster beside it
    stage.addLight(c.type, c.position, Colour(1, 1, 1, 1));
    stage.s.finish();

    test::LogCapture log;
    const Rgba underFlat = renderAndRead(-2, 0);
    EXPECT_NEAR(groundAt(c.ordinaryShadow.x, c.ordinaryShadow.y).g, kAmbientOnly, 3);
    EXPECT_GT(underFlat.g, 150);
    if (c.needsInverse) {
        ASSERT_EQ(log.lines().size(), 1u);  // however often the frame drew the volumes
        EXPECT_NE(log.lines()[0].find("Singular"), std::string::npos) << log.lines()[0];
    } else {
        EXPECT_TRUE(log.lines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowSingularCaster,
                         ::testing::Values(SingularCase{"Point", Light::kPoint, Vec4(3, 0, 5, 1), true, {-2, 2.5f, 0}},
                                           SingularCase{"Directional", Light::kDirectional, Vec4(1, 0, 1, 0), false,
                                                        {-2, 1.5f, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowPixels, LightOfTypeOneAddsNothing) {
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2));
    stage.addLight(Light::kDirectional, Vec4(1, 0, 1, 0), Colour(0.5f, 0.5f, 0.5f, 1));
    stage.s.finish();
    const Rgba shadowed = renderAndRead(-2, 0);
    const Rgba lit = groundAt(2, 0);

    // After a real light, a light that sets up nothing must not repeat it.
    stage.addLight(Light::kIgnored, Vec4(-1, 0, 1, 0), Colour(1, 1, 1, 1));
    EXPECT_TRUE(near(renderAndRead(-2, 0), shadowed));
    EXPECT_TRUE(near(groundAt(2, 0), lit));
}

TEST_F(ShadowPixels, VisibleVolumesOutlineTheVolumesOnTopOfTheFrame) {
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2));
    stage.addLight(Light::kPoint, Vec4(3, 0, 5, 1), Colour(1, 1, 1, 1));
    stage.s.finish();
    renderScene(1);
    const std::vector<uint8_t> without = context.pixels();
    stage.s.tables().showShadowVolumes = true;
    renderScene(2);
    const std::vector<uint8_t> with = context.pixels();
    size_t brighter = 0;
    for (size_t i = 0; i < with.size(); i += 4) brighter += with[i] > without[i] || with[i + 1] > without[i + 1];
    EXPECT_GT(brighter, 20u);
    // Added light only: nothing got darker.
    for (size_t i = 0; i < with.size(); ++i) ASSERT_GE(with[i], without[i]) << "byte " << i;
}

// A light of type 1 lights nothing, but when it casts shadows its volumes are
// built and shown like any other light's.
TEST_F(ShadowPixels, VisibleVolumesOfALightOfTypeOne) {
    ShadowScene stage;
    stage.addOccluder(translation(0, 0, 2));
    stage.addLight(Light::kIgnored, Vec4(3, 0, 5, 1), Colour(1, 1, 1, 1));
    stage.s.finish();
    renderScene(1);
    const std::vector<uint8_t> without = context.pixels();
    EXPECT_TRUE(near(groundAt(2, 0), Rgba{kAmbientOnly, kAmbientOnly, kAmbientOnly, 255}));
    stage.s.tables().showShadowVolumes = true;
    renderScene(2);
    const std::vector<uint8_t> with = context.pixels();
    // The bounding-box overlay adds grey; the volumes' outlines add red
    // (front caps), green (back caps) or cyan (sides).
    size_t tinted = 0;
    for (size_t i = 0; i < with.size(); i += 4) {
        const int r = with[i] - without[i], g = with[i + 1] - without[i + 1], b = with[i + 2] - without[i + 2];
        tinted += std::abs(r - b) >= 2 || std::abs(g - r) >= 2;
    }
    EXPECT_GT(tinted, 20u);
}

} // namespace
} // namespace vantolux
