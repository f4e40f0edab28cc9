// The Movie theme: which camera it flies, when a random camera is picked
// again, and the frame it hands to the renderer.
#include <gtest/gtest.h>

#include "render/Renderer.h"
#include "settings/SettingsNode.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/ScriptedClock.h"
#include "support/TestSupport.h"
#include "themes/Random.h"
#include "themes/Theme_Movie.h"

namespace vantolux {
namespace {

using test::RenderScene;

// Checks which camera index Theme_Movie leaves in scene().currentCamera, and at which clock times
// it draws a new one at random. A test builds a scene, writes the camera setting, calls initialise
// or update, then moves the scripted clock and calls advance once per frame. A pick is recognised
// by a change in the state of the thread's random generator. The scene, the settings tree and the
// generator are reached through global functions, and the theme's constructor writes the setting
// default, so a test must write its own value afterwards.
class MovieThemeTest : public ::testing::Test {
protected:
    test::SceneGuard guard;
    test::InstalledScriptedClock now{20000};
    Theme_Movie theme;  // writes the setting default

    // `cameras` cameras and the playback block; nothing is drawn here.
    static void buildScene(size_t cameras, uint32_t framesPerSecond = 25, uint32_t frameCount = 100,
                           bool pingPong = false) {
        RenderScene s;
        // The cameras all share one view, because these tests compare indices and not pixels.
        for (size_t i = 0; i < cameras; ++i) s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
        s.finish();
        scene().playback.framesPerSecond = framesPerSecond;
        scene().playback.frameCount = frameCount;
        scene().playback.pingPong = pingPong;
    }
    static void setCamera(int32_t value) { writeSetting(settingsRoot(), Theme_Movie::kCameraSetting, value); }
    // What the next pick of this thread's generator will be.
    static int32_t predictedPick(size_t cameras) { return int32_t(RandomGenerator(threadRandom()).next() % cameras); }
};

TEST_F(MovieThemeTest, StoredCameraIndexIsUsedAsItIs) {
    buildScene(3);
    for (int32_t index : {0, 2, 7}) {  // 7: the renderer shows camera 0 for it
        setCamera(index);
        const uint32_t state = threadRandom().state();
        theme.initialise();
        EXPECT_EQ(scene().currentCamera, index);
        // An index that no case stores: update must write the setting's camera again, not merely
        // leave the one from initialise.
        scene().currentCamera = 99;
        theme.update();
        EXPECT_EQ(scene().currentCamera, index);
        EXPECT_EQ(threadRandom().state(), state) << "a stored camera draws no random number";
    }
}

TEST_F(MovieThemeTest, RandomSettingPicksFromTheCameraTable) {
    buildScene(3);
    setCamera(Theme_Movie::kRandomCamera);
    for (int round = 0; round < 20; ++round) {
        // Predicted on a copy of the generator before the call, since the real pick moves the
        // state on.
        const int32_t expected = predictedPick(3);
        // Even rounds go through initialise and odd ones through update; both must make exactly
        // the predicted pick.
        round % 2 ? theme.update() : theme.initialise();
        ASSERT_EQ(scene().currentCamera, expected) << "round " << round;
        EXPECT_EQ(theme.lastCycle(), 0u);
    }
}

TEST_F(MovieThemeTest, RandomSettingWithoutCamerasKeepsCameraZero) {
    buildScene(0);
    setCamera(Theme_Movie::kRandomCamera);
    scene().currentCamera = 0;
    const uint32_t state = threadRandom().state();
    theme.initialise();
    // 300 frames of 40 ms are 12 s against a cycle of 4 s, so the animation starts over while
    // there is no camera to pick.
    for (int i = 0; i < 300; ++i) {
        now.advance(40);
        theme.advance();
    }
    EXPECT_EQ(scene().currentCamera, 0);
    EXPECT_EQ(threadRandom().state(), state);
}

TEST_F(MovieThemeTest, RandomCameraIsPickedAgainExactlyWhenTheAnimationStartsOver) {
    buildScene(3, 25, 100);  // one cycle is 100 frames = 4000 ms
    setCamera(Theme_Movie::kRandomCamera);
    theme.initialise();
    std::vector<uint32_t> picksAt;
    for (uint32_t elapsed = 0; elapsed <= 16020; elapsed += 10) {
        // The state tells a pick apart even when it lands on the camera already shown, which is
        // common with three cameras.
        const uint32_t state = threadRandom().state();
        const int32_t expected = predictedPick(3);
        const int32_t before = scene().currentCamera;
        // The first pass draws at 20000 ms itself, so elapsed counts from the first frame.
        if (elapsed == 0) now.set(20000);
        else now.advance(10);
        theme.advance();
        if (threadRandom().state() != state) {
            picksAt.push_back(elapsed);
            EXPECT_EQ(scene().currentCamera, expected) << "at " << elapsed;
        } else {
            EXPECT_EQ(scene().currentCamera, before) << "at " << elapsed;
        }
    }
    // Nothing at 0, as initialise has already picked for the first cycle. The 10 ms steps land
    // exactly on each multiple of 4000, so a pick one step early or late would show.
    EXPECT_EQ(picksAt, (std::vector<uint32_t>{4000, 8000, 12000, 16000}));
}

TEST_F(MovieThemeTest, SettingsChangeRestartsTheCycleCount) {
    buildScene(3, 25, 100);
    setCamera(Theme_Movie::kRandomCamera);
    theme.initialise();
    theme.advance();
    // 9000 / 4000 is 2.25, so two whole cycles have passed. The jump skips cycle 1, and lastCycle
    // must take the current number, not count up by one.
    now.advance(9000);  // cycle 2
    theme.advance();
    EXPECT_EQ(theme.lastCycle(), 2u);
    theme.update();
    EXPECT_EQ(theme.lastCycle(), 0u);
    // The next frame is still in cycle 2, which now differs from the last cycle.
    const uint32_t state = threadRandom().state();
    // update clears the count but leaves the clock running: 9040 ms still falls in cycle 2.
    now.advance(40);
    theme.advance();
    EXPECT_NE(threadRandom().state(), state);
    EXPECT_EQ(theme.lastCycle(), 2u);
}

struct NoPickCase {
    const char* name;
    bool pingPong;
    int32_t setting;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class MovieKeepsItsCamera : public MovieThemeTest, public ::testing::WithParamInterface<NoPickCase> {};

TEST_P(MovieKeepsItsCamera, AcrossManyCycles) {
    buildScene(4, 25, 100, GetParam().pingPong);
    setCamera(GetParam().setting);
    theme.initialise();
    // Read after initialise, which makes the one allowed pick in the random case.
    const int32_t chosen = scene().currentCamera;
    const uint32_t state = threadRandom().state();
    for (int i = 0; i < 1000; ++i) {  // 40 s: ten cycles
        now.advance(40);
        theme.advance();
    }
    EXPECT_EQ(scene().currentCamera, chosen);
    EXPECT_EQ(threadRandom().state(), state);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieKeepsItsCamera,
                         ::testing::Values(NoPickCase{"PingPongRandom", true, Theme_Movie::kRandomCamera},
                                           NoPickCase{"StoredCamera", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieThemeTest, FrameDrawsThroughTheChosenCamera) {
    test::HeadlessContext context(32, 32);
    RenderScene s(Colour(0, 0, 1, 1), Colour(1, 1, 1, 1));
    s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));  // sees the square
    s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, 1)));   // looks away
    s.addModel(int32_t(s.addSquare(1)), s.addMaterial(Colour(0, 0, 0, 1), Colour(1, 0, 0, 1)));
    s.finish();
    // update alone applies the setting here, without initialise. Camera 0 sees the red square;
    // camera 1 faces away and shows the blue background, whose red is 0.
    for (const auto& [camera, red] : {std::pair{0, true}, std::pair{1, false}}) {
        setCamera(camera);
        theme.update();
        theme.frame();
        EXPECT_EQ(context.pixel(16, 16).r > 200, red) << "camera " << camera;
    }
}

} // namespace
} // namespace vantolux
