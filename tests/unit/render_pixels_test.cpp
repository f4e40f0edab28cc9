// What a person would see in frames drawn by renderScene: colours at places,
// objects present or absent. Small offscreen frames, no golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::perspectiveView;
using test::RenderScene;
using test::Rgba;
using test::scaling;
using test::translation;

// The frame is square, so the same pixel distance from the centre means the same scene distance in
// x and y. RenderOrthographic relies on this when it swaps the two coordinates.
constexpr uint32_t kSize = 64;
constexpr uint32_t kCentre = kSize / 2;
const Vec4 kHeadOnLight(0, 0, 1, 0);  // directional, shining along -z
const Colour kRed(1, 0, 0, 1);

// Colour channels may differ by a few steps between rasterisers.
::testing::AssertionResult near(const Rgba& actual, int r, int g, int b, int tolerance = 3) {
    if (std::abs(actual.r - r) <= tolerance && std::abs(actual.g - g) <= tolerance &&
        std::abs(actual.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers even where their type is a character type.
    return ::testing::AssertionFailure() << "got rgb(" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << "), expected about rgb(" << r << ", " << g << ", " << b
                                         << ")";
}

// Repeats one texel count times. The count is in texels, not bytes, and the texel needs as many
// values as the format has channels: uniformPixels(2, {255, 0, 0}) yields six bytes for kRGB.
std::vector<uint8_t> uniformPixels(uint32_t count, std::initializer_list<uint8_t> texel) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < count; ++i) pixels.insert(pixels.end(), texel);
    return pixels;
}

class RenderPixels : public ::testing::Test {
protected:
    HeadlessContext context{kSize, kSize};
    test::SceneGuard guard;  // cleared while the context still lives

    // A camera at z = 5 looking down -z at the origin.
    static void addFrontCamera(RenderScene& s) { s.addCamera(perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1))); }

    // Draws frame 0 anew on each call. A test that looks at several pixels of one frame calls
    // renderScene once and then reads them through the context.
    Rgba render(uint32_t x = kCentre, uint32_t y = kCentre) {
        renderScene(0);
        return context.pixel(x, y);
    }
};

// The expected values are 255 times the colour: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
// Opposite corners show that the clear covers the full frame.
TEST_F(RenderPixels, BackgroundColourFillsTheCorners) {
    RenderScene s(Colour(0.2f, 0.4f, 0.6f, 1));
    addFrontCamera(s);
    s.finish();
    renderScene(0);
    EXPECT_TRUE(near(context.pixel(0, 0), 51, 102, 153));
    EXPECT_TRUE(near(context.pixel(kSize - 1, kSize - 1), 51, 102, 153));
}

TEST_F(RenderPixels, BackgroundImageHasItsTopRowAtTheTop) {
    RenderScene s(Colour(0, 1, 0, 1));  // the image replaces the colour entirely
    addFrontCamera(s);
    // Four rows of eight red texels come first, then four blue rows, so red is the top half of the
    // image. Pixel rows also count from the top: red is expected at y = 16 and blue at y = 48,
    // both far from the seam at 32 where filtering could mix them.
    std::vector<uint8_t> pixels = uniformPixels(8 * 4, {255, 0, 0});
    const std::vector<uint8_t> blue = uniformPixels(8 * 4, {0, 0, 255});
    pixels.insert(pixels.end(), blue.begin(), blue.end());
    s.addTexture(8, 8, kRGB, pixels, true);
    s.tables().background.image = true;
    s.finish();
    renderScene(0);
    EXPECT_TRUE(near(context.pixel(kCentre, kSize / 4), 255, 0, 0));
    EXPECT_TRUE(near(context.pixel(kCentre, kSize * 3 / 4), 0, 0, 255));
}

struct PlacementCase {
    const char* name;
    Vec3 position;
    bool covers;
};

class RenderPlacement : public RenderPixels, public ::testing::WithParamInterface<PlacementCase> {};

// The camera stands at z = 5 and looks along -z. The square at z = 10 is therefore behind it,
// while the one at z = -200 lies in the viewing direction but past the far plane. In the cases
// without cover the centre must stay the black background.
TEST_P(RenderPlacement, OnlyAnObjectInFrontCoversTheCentre) {
    RenderScene s;
    s.addFrontView();
    const Vec3 p = GetParam().position;
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(kRed), translation(p.x, p.y, p.z));
    s.finish();
    if (GetParam().covers)
        EXPECT_TRUE(near(render(), 255, 0, 0));
    else
        EXPECT_TRUE(near(render(), 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Places, RenderPlacement,
                         ::testing::Values(PlacementCase{"InFront", Vec3(0, 0, 0), true},
                                           PlacementCase{"BehindTheCamera", Vec3(0, 0, 10), false},
                                           PlacementCase{"BeyondTheFarPlane", Vec3(0, 0, -200), false},
                                           PlacementCase{"OffToTheSide", Vec3(20, 0, 0), false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrthoCase {
    float fieldOfView;
    float orthoDistance;
    float squareHalf;
};

class RenderOrthographic : public RenderPixels, public ::testing::WithParamInterface<OrthoCase> {};

// The view shows the height a perspective view of the same field shows at
// orthoDistance: half-height tan(fov / 2) × orthoDistance.
TEST_P(RenderOrthographic, ShowsTheHeightOfItsFieldAtItsDistance) {
    const OrthoCase c = GetParam();
    RenderScene s;
    s.addCamera(test::orthographicView(Vec3(0, 0, 5), Vec3(0, 0, -1), c.fieldOfView, c.orthoDistance));
    s.addLight(Light::kDirectional, kHeadOnLight);
    s.addModel(int32_t(s.addSquare(c.squareHalf)), s.addMaterial(kRed));
    s.finish();
    renderScene(0);

    // The factor 0.017453292 turns degrees into radians. For a field of 90 at distance 1 the
    // half-height is tan 45° = 1.
    const float halfHeight = std::tan(c.fieldOfView * 0.5f * 0.017453292f) * c.orthoDistance;
    // Half the frame, 32 pixels, stands for halfHeight. A square of half-size 0.5 in a half-height
    // of 1 thus ends 16 pixels from the centre, and the samples fall at 32 + 16 - 2 = 46 and 32 +
    // 16 + 2 = 50.
    const float edge = c.squareHalf / halfHeight * float(kSize) * 0.5f;  // pixels from the centre
    // Two pixels inside the square's edge are red, two outside are background.
    const auto inside = uint32_t(float(kCentre) + edge - 2.0f);
    const auto outside = uint32_t(float(kCentre) + edge + 2.0f);
    EXPECT_TRUE(near(context.pixel(inside, kCentre), 255, 0, 0)) << "x " << inside;
    EXPECT_TRUE(near(context.pixel(kCentre, inside), 255, 0, 0)) << "y " << inside;
    // If the square nearly fills the view, the outer sample would fall off the frame, so it is
    // left out then. The three cases below put it at 50, 53 and 54, where it is read.
    if (outside < kSize) {
        EXPECT_TRUE(near(context.pixel(outside, kCentre), 0, 0, 0)) << "x " << outside;
        EXPECT_TRUE(near(context.pixel(kCentre, outside), 0, 0, 0)) << "y " << outside;
    }
}

INSTANTIATE_TEST_SUITE_P(Extents, RenderOrthographic,
                         ::testing::Values(OrthoCase{90, 1, 0.5f}, OrthoCase{45, 2, 0.5f}, OrthoCase{60, 4, 1.5f}));

TEST_F(RenderPixels, TextureIsModulatedByWhiteLightWhateverTheDiffuseTrack) {
    // Compressed, the texels would come back rounded to 5-6-5 bits.
    OpenGL::enabled().ARB_texture_compression = false;
    RenderScene s;
    s.addFrontView();
    const auto texture = int32_t(s.addTexture(4, 4, kRGB, uniformPixels(16, {200, 100, 50}), true));
    // A green diffuse colour that the texture must replace by white.
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(0, 1, 0, 1), Colour(0, 0, 0, 1), texture));
    s.finish();
    // White light times the texel gives the texel back. Had the green diffuse colour been used,
    // red and blue would be 0 and the result 0, 100, 0.
    EXPECT_TRUE(near(render(), 200, 100, 50));
}

TEST_F(RenderPixels, UntexturedSurfaceTakesItsDiffuseColourFromTheLight) {
    RenderScene s;
    addFrontCamera(s);
    // Half-bright light times the diffuse colour (1, 0.5, 0) gives (0.5, 0.25, 0), or about 128,
    // 64, 0.
    s.addLight(Light::kDirectional, kHeadOnLight, Colour(0.5f, 0.5f, 0.5f, 1));
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1, 0.5f, 0, 1)));
    s.finish();
    EXPECT_TRUE(near(render(), 128, 64, 0));
}

// Alpha 128 is 128 / 255, about 0.502. Red contributes 255 × 0.502 = 128, and the blue background
// keeps the remaining 0.498, which is 127.
TEST_F(RenderPixels, BlendedTextureMixesWithTheBackgroundByItsAlpha) {
    RenderScene s(Colour(0, 0, 1, 1));
    s.addFrontView();
    const auto texture = int32_t(s.addTexture(4, 4, kRGBA, uniformPixels(16, {255, 0, 0, 128}), false));
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1, 1, 1, 1), Colour(0, 0, 0, 1), texture));
    s.finish();
    EXPECT_TRUE(near(render(), 128, 0, 127));
}

TEST_F(RenderPixels, FullyTransparentTexelsLeaveTheBackground) {
    RenderScene s(Colour(0, 0, 1, 1));
    s.addFrontView();
    // The texels are white, so even a small contribution despite alpha 0 would raise red and green
    // above the expected 0.
    const auto texture = int32_t(s.addTexture(4, 4, kRGBA, uniformPixels(16, {255, 255, 255, 0}), false));
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1, 1, 1, 1), Colour(0, 0, 0, 1), texture));
    s.finish();
    EXPECT_TRUE(near(render(), 0, 0, 255));
}

class RenderVertexColours : public RenderPixels, public ::testing::WithParamInterface<bool> {};

// Vertex colours stand in for the emission: lit or not, a model with black
// material colours shows them unchanged.
TEST_P(RenderVertexColours, ModelKeepsItsVertexColourLitOrUnlit) {
    RenderScene s;
    addFrontCamera(s);
    // The light is red while the vertices are green, so any light that reached the surface through
    // a diffuse colour would show up in the red channel.
    s.addLight(Light::kDirectional, kHeadOnLight, Colour(1, 0, 0, 1));
    const uint8_t green[4] = {0, 255, 0, 255};
    Model& model = s.addModel(int32_t(s.addSquare(1, 1, green)), s.addMaterial(Colour(0, 0, 0, 1)));
    model.vertexColours = true;
    model.lighting = GetParam();
    s.finish();
    EXPECT_TRUE(near(render(), 0, 255, 0));
}

INSTANTIATE_TEST_SUITE_P(Lighting, RenderVertexColours, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LightingOn" : "LightingOff"; });

struct MirrorCase {
    const char* name;
    Matrix transform;
    bool shows;
};

class RenderMirroring : public RenderPixels, public ::testing::WithParamInterface<MirrorCase> {};

// With back faces culled, a mirrored model needs the opposite winding to count as front. Mirroring
// in x reverses the winding on screen, and the changed rule makes the square show. Mirroring in z
// leaves the points of a flat square at z = 0 where they are, so its unchanged winding now counts
// as the back and it vanishes.
TEST_P(RenderMirroring, OneSidedSquareShowsExactlyWhenItsFrontFacesTheCamera) {
    RenderScene s;
    s.addFrontView();
    Model& model = s.addModel(int32_t(s.addSquare(1)), s.addMaterial(kRed), GetParam().transform);
    model.lighting = false;  // the back of a lit square would be dark, not absent
    s.finish();
    // Without lighting or vertex colours the square is drawn in OpenGL's current colour, so that
    // has to be set to red before the frame.
    glColor4f(1, 0, 0, 1);
    const Rgba centre = render();
    EXPECT_EQ(centre.r > 128, GetParam().shows) << int(centre.r);
    // The front-face rule is global state. If a mirrored model left it changed, later models and
    // frames would have their fronts culled.
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CCW);
}

// TwoNegativeAxes and TurnedAway both have determinant 1 and are plain half turns. The first turns
// the square within its plane and keeps its front to the camera, the second turns it about the y
// axis and shows the back.
INSTANTIATE_TEST_SUITE_P(
    Transforms, RenderMirroring,
    ::testing::Values(MirrorCase{"Plain", Matrix(1.0f), true},
                      MirrorCase{"MirroredInX", scaling(-1, 1, 1), true},
                      // Mirrored through its own plane, the flat square turns its front away.
                      MirrorCase{"MirroredInZ", scaling(1, 1, -1), false},
                      MirrorCase{"TwoNegativeAxes", scaling(-1, -1, 1), true},
                      MirrorCase{"TurnedAway", glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                                         glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1)),
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

class RenderLate : public RenderPixels, public ::testing::WithParamInterface<bool> {};

// The far square ignores depth, so whichever square is drawn last shows: the
// late one must be drawn after the opaque and blended lists.
TEST_P(RenderLate, LateModelIsDrawnAfterEverythingElse) {
    const bool farIsBlended = GetParam();
    RenderScene s;
    s.addFrontView();
    // The texture is red with alpha 255 but marked as not opaque. That puts the far square in the
    // blended list while it still looks like the solid red one of the other case.
    const int32_t texture =
        farIsBlended ? int32_t(s.addTexture(4, 4, kRGBA, uniformPixels(16, {255, 0, 0, 255}), false)) : -1;
    Model& far = s.addModel(int32_t(s.addSquare(1)), s.addMaterial(kRed, Colour(0, 0, 0, 1), texture));
    // With the depth test off, OpenGL writes no depth either. The nearer late square is thus not
    // rejected in either order, but a far square drawn after it would paint over it in red.
    far.depthTest = false;
    const uint8_t green[4] = {0, 255, 0, 255};
    Model& late = s.addModel(int32_t(s.addSquare(0.5f, 1, green)), s.addMaterial(Colour(0, 0, 0, 1)),
                             translation(0, 0, 1));
    late.late = true;
    late.vertexColours = true;
    s.finish();
    EXPECT_TRUE(near(render(), 0, 255, 0));
    EXPECT_TRUE(near(context.pixel(4, kCentre), 0, 0, 0));  // outside both
}

INSTANTIATE_TEST_SUITE_P(FarList, RenderLate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterBlended" : "AfterOpaque"; });

} // namespace
} // namespace vantolux
