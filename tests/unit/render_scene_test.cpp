// renderScene as a whole: the current camera, the path decision, the
// bounding-box overlay, and what a frame leaves behind.
#include <gtest/gtest.h>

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
using test::translation;

constexpr uint32_t kSize = 64;

class RenderSceneTest : public ::testing::Test {
protected:
    HeadlessContext context{kSize, kSize};
    test::SceneGuard guard;

    // A red square at the origin lit head-on; camera 0 looks at it from z = 5.
    static void addLitSquare(RenderScene& s) {
        // The front view supplies the camera and light that the square needs. It must be the first
        // to add a camera, since the tests count on that one being camera 0.
        s.addFrontView();
        s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1, 0, 0, 1)));
    }

    // Only the red channel is tested, which is enough on the black background the callers use: the
    // lit square gives about 255 and a missing one 0.
    bool centreIsRed() const { return context.pixel(kSize / 2, kSize / 2).r > 200; }
};

struct CameraIndexCase {
    int32_t index;
    int32_t afterwards;
    bool seesTheSquare;
};

class RenderCameraIndex : public RenderSceneTest, public ::testing::WithParamInterface<CameraIndexCase> {};

// The scene has two cameras, so 0 and 1 are valid. Index 2 is the first past the end and checks
// the upper bound exactly, and -1 checks the lower one. The corrected index must also be written
// back to the scene, not just used for the frame.
TEST_P(RenderCameraIndex, IndexOutsideTheCameraTableBecomesZeroBeforeUse) {
    RenderScene s;
    addLitSquare(s);
    // Seen through this camera the centre is black, so the picture tells which of the two was
    // used.
    s.addCamera(perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, 1)));  // camera 1 looks away
    s.finish();
    scene().currentCamera = GetParam().index;
    renderScene(0);
    EXPECT_EQ(scene().currentCamera, GetParam().afterwards);
    EXPECT_EQ(centreIsRed(), GetParam().seesTheSquare);
}

INSTANTIATE_TEST_SUITE_P(Indices, RenderCameraIndex,
                         ::testing::Values(CameraIndexCase{0, 0, true}, CameraIndexCase{1, 1, false},
                                           CameraIndexCase{2, 0, true}, CameraIndexCase{5, 0, true},
                                           CameraIndexCase{-1, 0, true}));

TEST_F(RenderSceneTest, SceneWithoutModelsShowsOnlyTheBackground) {
    RenderScene s(Colour(0, 1, 0, 1));
    s.addCamera(perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
    s.addLight(Light::kPoint, Vec4(0, 0, 0, 1));
    s.finish();
    renderScene(0);
    // The frame is read back once and then sampled at every seventh pixel: 0, 7 and so on up to
    // 63, which includes the outermost rows and columns. The colour consists of zeros and ones, so
    // an exact comparison works.
    const std::vector<uint8_t> pixels = context.pixels();
    for (uint32_t y = 0; y < kSize; y += 7)
        for (uint32_t x = 0; x < kSize; x += 7) ASSERT_EQ(context.pixelIn(pixels, x, y), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderSceneTest, SceneWithoutCamerasStillClearsToTheBackground) {
    RenderScene s(Colour(0, 0, 1, 1));
    // A white square that would change the centre pixel if anything were drawn. Without a camera
    // even index 0 is invalid, so the frame has to end after the clear.
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(1)));
    s.finish();
    renderScene(0);
    EXPECT_EQ(context.pixel(kSize / 2, kSize / 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(RenderSceneTest, FrameLeavesNoLightEnabled) {
    RenderScene s;
    addLitSquare(s);
    // Nine lights on top of the front view's are more than the eight slots that OpenGL guarantees.
    // The loop below then checks those eight, whose constants are consecutive from GL_LIGHT0.
    for (int i = 0; i < 9; ++i) s.addLight(Light::kPoint, Vec4(float(i), 0, 2, 1));
    s.finish();
    renderScene(0);
    EXPECT_TRUE(centreIsRed());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << "light " << i;
}

TEST_F(RenderSceneTest, SteadyFramesReuseTheListStorageAndEndWithEmptyLists) {
    RenderScene s;
    addLitSquare(s);
    const uint32_t square = s.addSquare(0.2f);
    const uint32_t material = s.addMaterial(Colour(0, 1, 0, 1));
    // The column i % 5 spreads the squares over x from (0 - 2) × 0.5 = -1 to (4 - 2) × 0.5 = 1.
    // With the lit square at the origin this makes 21 opaque items, the figure checked against the
    // capacity below.
    for (int i = 0; i < 20; ++i) s.addModel(int32_t(square), material, translation((float(i % 5) - 2) * 0.5f, 1, 1));
    s.addModel(int32_t(square), material).late = true;
    s.finish();

    renderScene(0);
    RenderLists& lists = renderLists();
    EXPECT_TRUE(lists.opaque.empty());
    EXPECT_TRUE(lists.late.empty());
    // The lists are empty here but keep their storage. Their addresses after the first frame are
    // the reference, and a later frame that released or outgrew the storage would normally move
    // them.
    const RenderItem* opaque = lists.opaque.data();
    const RenderItem* late = lists.late.data();
    // Proves that the first frame did fill the opaque list. Without this, a list that had never
    // been used would pass the address comparison as well.
    ASSERT_GE(lists.opaque.capacity(), 21u);
    for (uint32_t frame = 1; frame < 4; ++frame) renderScene(frame);
    EXPECT_EQ(lists.opaque.data(), opaque);
    EXPECT_EQ(lists.late.data(), late);
    EXPECT_TRUE(lists.opaque.empty());
}

struct OverlayCase {
    const char* name;
    bool flag;
    bool late;
    bool blended;
    bool expectOverlay;
};

class RenderOverlay : public RenderSceneTest, public ::testing::WithParamInterface<OverlayCase> {};

// The overlay adds 0.1 grey along the edges of the mesh box, which is made
// larger than the square so its outline falls on the black background. The
// square has green vertex colours: unlit and late, it would otherwise take
// the overlay's grey as its current colour.
TEST_P(RenderOverlay, BoundingBoxesShowWithTheFlagExceptForLateModels) {
    const OverlayCase c = GetParam();
    RenderScene s;
    s.addFrontView();
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint32_t square = s.addSquare(0.5f, 1, green);
    Mesh& mesh = *scene().geometries[square]->meshFrames[0].mesh;
    // The box reaches 1.5 from the centre and the square 0.5, which leaves a wide black margin for
    // the outline. It is set on the mesh itself, before the scene is finished.
    mesh.boundingBox = Box{Vec3(-1.5f, -1.5f, -0.5f), Vec3(1.5f, 1.5f, 0.5f)};
    // Alpha 128 in a texture marked as not opaque sends the square down the blended path, so the
    // overlay is checked there too.
    const int32_t texture = c.blended ? int32_t(s.addTexture(1, 1, kRGBA, {255, 0, 0, 128}, false)) : -1;
    Model& model = s.addModel(int32_t(square), s.addMaterial(Colour(1, 0, 0, 1), Colour(0, 0, 0, 1), texture));
    model.late = c.late;
    model.vertexColours = true;
    // Whatever its name suggests, this flag is the one that decides here whether the bounding
    // boxes are drawn.
    s.tables().showShadowVolumes = c.flag;
    s.finish();
    renderScene(0);

    const std::vector<uint8_t> pixels = context.pixels();
    int outlinePixels = 0;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // One, two or three overlapping edges give about 26, 51 and 77, all within 20 to 80.
            // Equal channels rule out the green square and its blends, and the lower limit rules
            // out the black background.
            const Rgba p = context.pixelIn(pixels, x, y);
            // Edges that cross add up: 0.1 grey once, twice or three times.
            if (p.r == p.g && p.g == p.b && p.r >= 20 && p.r <= 80) ++outlinePixels;
        }
    if (c.expectOverlay)
        EXPECT_GT(outlinePixels, 40);
    else
        EXPECT_EQ(outlinePixels, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderOverlay,
                         ::testing::Values(OverlayCase{"Opaque", true, false, false, true},
                                           OverlayCase{"Blended", true, false, true, true},
                                           OverlayCase{"FlagClear", false, false, false, false},
                                           OverlayCase{"Late", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShadowCase {
    const char* name;
    int32_t setting;
    bool depthClamp;
    bool perspectiveAtFrameZero;
    bool shadowsUnavailable;
    bool hold;
};

class RenderShadowDecision : public RenderSceneTest, public ::testing::WithParamInterface<ShadowCase> {
protected:
    // The setting is stored outside the fixture and would carry over to later tests, so it goes
    // back to 0 even when an assertion ends the test early.
    ~RenderShadowDecision() override { writeSetting(settingsRoot(), "Renderer/Shadows", 0); }
};

// The context has a stencil buffer, so the other conditions decide.
TEST_P(RenderShadowDecision, ConditionsChooseThePath) {
    const ShadowCase c = GetParam();
    ASSERT_GT(OpenGL::describedPixelFormat().stencilBits, 0);
    RenderScene s;
    addLitSquare(s);
    // Frame 0 decides the projection kind, whatever frame is drawn.
    CameraState later = perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1));
    // Frames after the first get the opposite projection of frame 0. A decision based on the frame
    // being drawn would therefore come out wrong in the cases that depend on projection.
    later.perspective = c.perspectiveAtFrameZero ? 0 : 1;
    CameraState first = later;
    first.perspective = c.perspectiveAtFrameZero ? 1 : 0;
    scene().cameras[0]->keys.setKeys({{0, 0, first}, {1, 9, later}});
    s.tables().playback.shadowsUnavailable = c.shadowsUnavailable;
    s.finish();
    writeSetting(settingsRoot(), "Renderer/Shadows", c.setting);
    OpenGL::enabled().NV_depth_clamp = c.depthClamp;

    Camera& camera = *scene().cameras[0];
    // Moves the camera to frame 5, inside the second key, before asking. The answer must still
    // follow frame 0 and not the state the camera holds now.
    camera.stateAt(5);
    // Shadows need a non-zero setting, a package that does not rule them out, and either a
    // perspective camera at frame 0 or depth clamping. An orthographic camera with depth clamp
    // passes, and without it fails.
    EXPECT_EQ(shadowConditionsHold(camera), c.hold);
    EXPECT_EQ(choosePath(camera), c.hold ? RenderPath::kShadowed : RenderPath::kPlain);
    // Both paths must show the lit square, so the picture is checked whichever one was chosen.
    renderScene(5);
    EXPECT_TRUE(centreIsRed());
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, RenderShadowDecision,
    ::testing::Values(ShadowCase{"SettingOff", 0, true, true, false, false},
                      ShadowCase{"Perspective", 1, false, true, false, true},
                      ShadowCase{"OrthographicWithoutDepthClamp", 1, false, false, false, false},
                      ShadowCase{"OrthographicWithDepthClamp", 1, true, false, false, true},
                      ShadowCase{"AnyNonZeroSetting", 7, false, true, false, true},
                      ShadowCase{"PackageSaysUnavailable", 1, true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantolux
