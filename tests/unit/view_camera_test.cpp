// vantolux-view's free camera: a turntable about +Z that starts from the
// view on screen, pans, zooms and takes the keypad's views; and the window's
// pointer and keys that drive it.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <sstream>

#include "base/WindowsMessages.h"
#include "platforms/headless/RecordingWindowHost.h"
#include "platforms/x11/X11EventMessages.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"
#include "support/ViewFixtures.h"
#include "view/FreeCamera.h"
#include "view/Reloader.h"
#include "view/ViewOptions.h"
#include "view/ViewSession.h"
#include "view/ViewWindow.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace vantolux {
namespace {

using namespace std::chrono_literals;
using view::Orbit;

// Compares component by component, so lengths count too; where only a direction matters, callers
// pass both sides through unit().
void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Needs a vector of non-zero length; a zero one gives NaN, which fails the comparisons in
// expectNear.
Vec3 unit(const Vec3& v) { return v / glm::length(v); }

// --- the orbit -------------------------------------------------------------------

TEST(FreeCamera, TurnsAboutTheWorldsUpAxisAsATurntable) {
    Orbit orbit;
    // Off the origin in all three axes, so turning about the world's origin instead of the centre
    // would change the measured distances.
    orbit.centre = Vec3(1, 2, 3);
    orbit.pitch = 30.0f;
    const CameraState before = view::orbitCamera(orbit);
    // Both directions, a small step and a drag longer than the 240 px height; each starts from a
    // copy of the same orbit, so errors do not add up.
    for (const int dx : {-120, -7, 50, 300}) {
        Orbit turned = orbit;
        view::turnOrbit(turned, dx, 0, 240);
        const CameraState after = view::orbitCamera(turned);
        // Round +Z through the centre: the height and the distance from the
        // axis stay, the view's up leans towards +Z.
        EXPECT_NEAR(after.position.z, before.position.z, 1e-3f) << dx;
        // The axis is vertical through (1, 2), so the distance from it needs only x and y.
        const auto fromAxis = [&](const Vec3& p) { return glm::length(glm::vec2(p.x - 1, p.y - 2)); };
        EXPECT_NEAR(fromAxis(after.position), fromAxis(before.position), 1e-3f) << dx;
        // At a pitch of 30 degrees a unit up vector has a z of cos 30°, about 0.87; a flipped view
        // would make it negative.
        EXPECT_GT(after.up.z, 0.5f) << dx;
        // The direction is not a unit vector: it reaches from the eye exactly to the centre, which
        // is why other checks normalise it first.
        expectNear(after.position + after.direction, orbit.centre);
    }
    // Dragging down lifts the eye; it stops straight above the centre.
    Orbit lifted = orbit;
    // A drag of about four window heights, far more than needed to reach the stop.
    view::turnOrbit(lifted, 0, 1000, 240);
    const CameraState above = view::orbitCamera(lifted);
    expectNear(unit(above.direction), Vec3(0, 0, -1));
    // Looking straight down, +Z is parallel to the view and cannot serve as up; the camera still
    // has to supply a perpendicular one or a view matrix built from it would be degenerate.
    EXPECT_NEAR(glm::dot(above.up, above.direction), 0.0f, 1e-3f);
}

TEST(FreeCamera, KeypadViewsLookFromTheFrontTheSideAndAbove) {
    struct Case {
        view::OrbitView view;
        Vec3 direction, up;
    };
    // The front view looks along +Y and the side view along -X, both with +Z up; the top view
    // looks down with +Y towards the top of the picture.
    const Case cases[] = {{view::OrbitView::kFront, {0, 1, 0}, {0, 0, 1}},
                          {view::OrbitView::kSide, {-1, 0, 0}, {0, 0, 1}},
                          {view::OrbitView::kTop, {0, 0, -1}, {0, 1, 0}}};
    for (const Case& c : cases) {
        Orbit orbit;
        // An odd starting yaw, so the views have to set the angle rather than add to it or leave
        // it.
        orbit.yaw = 33.0f;
        view::viewFrom(orbit, c.view);
        const CameraState state = view::orbitCamera(orbit);
        expectNear(unit(state.direction), c.direction);
        expectNear(unit(state.up), c.up);
    }
}

TEST(FreeCamera, StartsFromTheCamerasPositionAndDirection) {
    const SceneBounds bounds{Vec3(0, 0, 1), 2.0f};
    // The second and fourth cameras do not look through the middle of the bounds, so the orbit
    // must keep their line of sight rather than turn them to the scene. The third looks straight
    // down, parallel to the up vector set below.
    const std::pair<Vec3, Vec3> cameras[] = {
        {{0, -10, 1}, {0, 1, 0}}, {{7, 7, 7}, {-1, -1, -1}}, {{0, 0, 10}, {0, 0, -1}}, {{3, -4, 0.5f}, {-3, 4, 2}}};
    for (const auto& [position, direction] : cameras) {
        CameraState camera{};
        camera.position = position;
        camera.direction = direction;
        camera.up = Vec3(0, 0, 1);
        camera.fieldOfView = 30.0f;
        camera.perspective = 1;
        const CameraState seen = view::orbitCamera(view::orbitFromCamera(camera, bounds));
        expectNear(seen.position, position);
        // Only directions are compared, because an orbit camera's direction carries the distance
        // to its centre as its length while the given ones have lengths of their own.
        expectNear(unit(seen.direction), unit(direction));
        EXPECT_EQ(seen.fieldOfView, 30.0f);
    }
}

TEST(FreeCamera, PanningMovesTheCentreWithThePointerAndTheWheelZoomsTowardsIt) {
    Orbit orbit;
    orbit.centre = Vec3(0, 0, 0);
    orbit.yaw = 20.0f;
    orbit.pitch = 10.0f;
    const uint32_t width = 320, height = 240;
    // A copy, since panning moves the orbit's own centre; this point stays in the world and shows
    // how far the picture travelled.
    const Vec3 centre = orbit.centre;
    // Screen y grows downwards, so -30 is a drag up.
    view::panOrbit(orbit, 40, -30, height);
    // Where the old centre lands on screen after the pan: 40 px right, 30 up.
    const CameraState state = view::orbitCamera(orbit);
    const Matrix viewMatrix = glm::lookAt(state.position, state.position + state.direction, state.up);
    // The near and far planes affect only depth, so their values do not matter to the pixel
    // positions below.
    const Matrix projection =
        glm::perspective(glm::radians(state.fieldOfView), float(width) / float(height), 0.1f, 1000.0f);
    const Vec4 clip = projection * viewMatrix * Vec4(centre, 1.0f);
    // Dividing by w gives -1 to 1 across the picture, scaled here to 0 to 320: the point moves
    // from 160 to 200.
    EXPECT_NEAR((clip.x / clip.w + 1.0f) * 0.5f * float(width), width / 2.0f + 40.0f, 0.5f);
    // Clip space has y upwards and the screen downwards, hence the subtraction: the point moves
    // from 120 to 90.
    EXPECT_NEAR((1.0f - clip.y / clip.w) * 0.5f * float(height), height / 2.0f - 30.0f, 0.5f);

    const Vec3 panned = orbit.centre;
    const float distance = orbit.distance;
    view::zoomOrbit(orbit, 2);
    // Each wheel step multiplies the distance by 0.85, so two leave 0.7225 of it.
    EXPECT_NEAR(orbit.distance, distance * 0.85f * 0.85f, 1e-3f);
    expectNear(orbit.centre, panned);
}

// --- the session: the free camera on a scene ----------------------------------

// A box whose model stands far to the side at frame 0 and in the middle from
// frame 1 on, seen from a camera above it (the world is Z-up).
std::string movingBoxScene() {
    std::string text = test::boxScene("[0, 1, 0]");
    const std::string still = R"("models": [{"geometry": 0, "materials": [0]}])";
    // The search needs the exact text boxScene writes. If that text changes, find gives npos and
    // replace throws, so the tests stop instead of running on a box that does not move.
    const size_t at = text.find(still);
    text.replace(at, still.size(), R"("models": [{"geometry": 0, "materials": [0], "localTransform": [
        {"frames": [0, 0], "value": {"translate": [100, 0, 0]}}, {"frames": [1, 19], "value": {"translate": [0, 0, 0]}}]}])");
    return text;
}

struct SessionFixture {
    test::SceneGuard guard;
    test::TempFile place{"scene.json"};
    test::HeadlessContext context{64, 48};
    std::ostringstream out, err;
    std::unique_ptr<view::ViewSession> session;

    // The scene file is written before the session is made from its path; without a frame the
    // option stays empty.
    explicit SessionFixture(const std::string& text, std::optional<uint32_t> frame = std::nullopt) {
        test::writeText(place.path(), text);
        view::ViewOptions options;
        options.file = place.path();
        options.frame = frame;
        session = std::make_unique<view::ViewSession>(options, out, err);
    }
    // Runs before any member is destroyed, so the session lets go of its scene while the drawing
    // context still exists.
    ~SessionFixture() { session->release(); }
    // The free camera stands last in the scene's list. This is meaningful only while it is on;
    // before that the last entry is one of the scene's own cameras.
    CameraState freeCamera() { return scene().cameras.back()->stateAt(0); }
};

TEST(ViewSession, TheFreeCameraStartsFromThePictureOnScreen) {
    SessionFixture f(test::boxScene("[1, 0, 0]"));
    ASSERT_TRUE(f.session->present(view::loadViewScene(f.place.path(), {})));
    f.session->press(view::ViewKey::kNextCamera, 64, 48);  // the camera below the box
    f.session->draw();
    const std::vector<uint8_t> before = f.context.pixels();
    // The state is held by value from before the switch, so it is what the free camera must match,
    // whatever the key press does to the camera list.
    const CameraState camera = scene().cameras[1]->stateAt(0);
    f.session->press(view::ViewKey::kFreeCamera, 64, 48);
    ASSERT_TRUE(f.session->freeCamera());
    expectNear(f.freeCamera().position, camera.position);
    expectNear(unit(f.freeCamera().direction), unit(camera.direction));
    f.session->draw();
    const std::vector<uint8_t> after = f.context.pixels();
    size_t differing = 0;
    // Counts colour bytes, not pixels, and lets each differ by up to 8 for rounding. Of 64 × 48 ×
    // 4 = 12288 bytes fewer than 122 may differ by more.
    for (size_t i = 0; i < before.size(); ++i) differing += std::abs(int(before[i]) - int(after[i])) > 8;
    EXPECT_LT(differing, before.size() / 100) << "the picture jumped when the free camera came on";
}

TEST(ViewSession, APausedFreeCameraDrawsThePausedFrame) {
    SessionFixture f(movingBoxScene());
    ASSERT_TRUE(f.session->present(view::loadViewScene(f.place.path(), {})));
    f.session->seek(5);
    f.session->draw();
    // The baseline: the green box covers the middle pixel at frame 5, while at frame 0 it stands
    // 100 units to the side.
    EXPECT_GT(f.context.pixel(32, 24).g, 20);
    // The free camera measures the scene (at frame 0's pose) and must leave
    // the paused frame's pose on screen.
    f.session->press(view::ViewKey::kFreeCamera, 64, 48);
    f.session->draw();
    EXPECT_EQ(f.session->frame(), 5u);
    EXPECT_GT(f.context.pixel(32, 24).g, 20) << "the box went back to frame 0's place";
    // Framing everything frames what the paused frame shows.
    f.session->zoom(-20);
    f.session->frameAll();
    f.session->draw();
    EXPECT_EQ(f.session->frame(), 5u);
    // Bounds taken at frame 0's pose would centre the view 100 units away and leave this pixel
    // without the box.
    EXPECT_GT(f.context.pixel(32, 24).g, 20) << "framed where the box stands at frame 0";
}

TEST(ViewSession, StartsPausedAtTheFrameAskedForAndHomeAndEndGoToTheEnds) {
    {
        // Past the end: the last frame.
        SessionFixture late(test::boxScene("[0, 1, 0]"), 500);
        ASSERT_TRUE(late.session->present(view::loadViewScene(late.place.path(), {})));
        // The scene has 20 frames, 0 to 19, so 500 is held to 19. The block ends this session
        // before the next one fills the shared scene.
        EXPECT_EQ(late.session->frame(), 19u);
    }
    SessionFixture f(movingBoxScene(), 7);
    ASSERT_TRUE(f.session->present(view::loadViewScene(f.place.path(), {})));
    EXPECT_TRUE(f.session->paused());
    EXPECT_EQ(f.session->frame(), 7u);
    // A whole second passes, yet a paused session must not move.
    f.session->advance(1000.0);
    EXPECT_EQ(f.session->frame(), 7u);
    f.session->press(view::ViewKey::kEnd, 64, 48);
    EXPECT_EQ(f.session->frame(), 19u);
    f.session->press(view::ViewKey::kHome, 64, 48);
    EXPECT_EQ(f.session->frame(), 0u);
    // While paused, Home only seeks to the first frame and leaves the camera alone.
    EXPECT_FALSE(f.session->freeCamera());
    // Playing, Home frames everything with the free camera.
    f.session->press(view::ViewKey::kPause, 64, 48);
    f.session->press(view::ViewKey::kHome, 64, 48);
    EXPECT_TRUE(f.session->freeCamera());
}

TEST(ViewSession, KeypadViewsTurnTheFreeCameraOn) {
    SessionFixture f(test::boxScene("[0, 1, 0]"));
    ASSERT_TRUE(f.session->present(view::loadViewScene(f.place.path(), {})));
    // The free camera was not switched on beforehand; the keypad view does that itself.
    f.session->press(view::ViewKey::kFront, 64, 48);
    ASSERT_TRUE(f.session->freeCamera());
    expectNear(unit(f.freeCamera().direction), Vec3(0, 1, 0));
    // With the free camera already on, the next view replaces the previous one.
    f.session->press(view::ViewKey::kTop, 64, 48);
    expectNear(unit(f.freeCamera().direction), Vec3(0, 0, -1));
    f.session->draw();
    EXPECT_GT(f.context.pixel(32, 24).g, 20);
}

// --- the window: pointer messages as the platforms send them ---------------------

TEST(ViewWindow, ADragPastTheLeftEdgeTurnsByThePointersTravel) {
    SessionFixture f(test::boxScene("[0, 1, 0]"));
    ASSERT_TRUE(f.session->present(view::loadViewScene(f.place.path(), {})));
    test::ScriptedWatch watch;
    view::ViewLoad load(f.place.path(), {});
    view::Reloader reloader(watch, [] { return view::LoadedScene{}; }, {});
    RecordingWindowHost host;
    view::ViewWindow window(host, *f.session, reloader, load, {});
    // The size comes first because drags are scaled by the window height, the 48 passed to
    // turnOrbit and panOrbit below.
    window.windowHandler(1, kWmSize, 0, makePointParam(64, 48));
    window.windowHandler(1, kWmKeyDown, 'F', 0);
    ASSERT_TRUE(f.session->freeCamera());
    // Built from the scene's own camera, first in the list, and the same bounds. The test moves
    // this orbit step by step beside the window's and compares where both end up.
    Orbit expected = view::orbitFromCamera(scene().cameras[0]->stateAt(0), sceneBounds());

    // The X server says where the pointer is, past the edge too.
    const auto send = [&](int type, unsigned button, int x, int y, unsigned state) {
        // Each X event takes the whole path: translated into a window message, then handled by the
        // window as on any platform.
        X11Input input{type, button, x, y};
        input.state = state;
        const TranslatedMessage m = translateX11PointerInput(input);
        window.windowHandler(1, m.message, m.wParam, m.lParam);
    };
    // X reports the buttons held before an event, so the press carries no mask and the motions
    // after it do.
    send(ButtonPress, Button1, 10, 10, 0);
    // The coordinate must stay signed through the message: read as an unsigned word, -5 would be
    // 65531 and the view would spin.
    send(MotionNotify, 0, -5, 10, Button1Mask);
    send(MotionNotify, 0, -5, -20, Button1Mask);
    // From x 10 to -5 is -15, and from y 10 to -20 is -30: one turn for each motion, measured from
    // the previous position.
    view::turnOrbit(expected, -15, 0, 48);
    view::turnOrbit(expected, 0, -30, 48);
    expectNear(f.freeCamera().position, view::orbitCamera(expected).position);

    // Shift+drag and a middle drag pan.
    send(MotionNotify, 0, 5, -20, Button1Mask | ShiftMask);
    send(ButtonRelease, Button1, 5, -20, 0);
    send(ButtonPress, Button2, 5, -20, 0);
    // The middle button pans without Shift; the pointer moves 10 px down from where the button was
    // pressed.
    send(MotionNotify, 0, 5, -10, Button2Mask);
    send(ButtonRelease, Button2, 5, -10, 0);
    // No button is held any more, so this motion must change nothing; the expected orbit has no
    // step for it.
    send(MotionNotify, 0, 50, 50, 0);
    view::panOrbit(expected, 10, 0, 48);
    view::panOrbit(expected, 0, 10, 48);
    expectNear(f.freeCamera().position, view::orbitCamera(expected).position);
}

TEST(ViewKeys, XPointerCoordinatesAreSignedWordsThatStopAtTheirEnds) {
    // Beyond 16 bits the values stop at the ends instead of wrapping: cut to a word, -40000 would
    // become 25536 and jump to the other side.
    const std::pair<int, int> cases[] = {{-5, -5}, {0, 0}, {1200, 1200}, {-40000, -32768}, {40000, 32767}};
    for (const auto& [x, expected] : cases) {
        const TranslatedMessage m = translateX11PointerInput(X11Input{MotionNotify, 0, x, x});
        EXPECT_EQ(pointX(m.lParam), expected) << x;
        EXPECT_EQ(pointY(m.lParam), expected) << x;
    }
    X11Input held{MotionNotify, 0, 1, 1};
    held.state = Button2Mask | ShiftMask;
    EXPECT_EQ(translateX11PointerInput(held).wParam, kMkMButton | kMkShift);
    EXPECT_EQ(translateX11PointerInput(X11Input{ButtonRelease, Button2}).message, kWmMButtonUp);
}

TEST(ViewKeys, TheNewKeysReachTheirActions) {
    // Without Num Lock the keypad sends End, Next and Home keysyms of its own, so both forms must
    // give the same view, yet stay apart from the ordinary Home and End.
    const std::pair<unsigned long, view::ViewKey> cases[] = {
        {XK_Home, view::ViewKey::kHome},     {XK_End, view::ViewKey::kEnd},      {XK_KP_1, view::ViewKey::kFront},
        {XK_KP_End, view::ViewKey::kFront},  {XK_KP_3, view::ViewKey::kSide},    {XK_KP_Next, view::ViewKey::kSide},
        {XK_KP_7, view::ViewKey::kTop},      {XK_KP_Home, view::ViewKey::kTop},  {XK_F11, view::ViewKey::kFullScreen},
        {XK_a, view::ViewKey::kNextAnimation}};
    for (const auto& [keysym, key] : cases) {
        X11Input input;
        input.type = KeyPress;
        input.keysym = keysym;
        // The key crosses two tables, from keysym to virtual key and from there to the action; a
        // keypad key that lost its identity in the first would get the wrong action in the second.
        EXPECT_EQ(view::viewKeyForVirtualKey(uint32_t(translateX11Input(input).wParam)), key) << keysym;
    }
}

} // namespace
} // namespace vantolux
