// The full-screen window over several monitors: how big it is, where each
// monitor's view goes, the scene drawn once per monitor with that monitor's
// proportions while the theme steps once per frame, the primary monitor alone
// when asked, and monitors that come and go while the saver runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/WindowsMessages.h"
#include "io/MemoryInputStream.h"
#include "render/GLHeaders.h"
#include "render/Views.h"
#include "shell/MonitorViews.h"
#include "shell/ScreenSaver.h"
#include "support/RenderScene.h"
#include "support/ScriptedClock.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"
#include "themes/Theme_Logo.h"

namespace vantolux {

void PrintTo(const ViewRect& v, std::ostream* out) {
    *out << "{" << v.x << ", " << v.y << ", " << v.width << "x" << v.height << "}";
}

namespace {

constexpr uintptr_t kDesktop = 0x10010;

// 800×600 primary with a 640×480 monitor to its right, tops aligned: the
// layout of the end-to-end checks.
const std::vector<MonitorRect> kSideBySide{{0, 0, 800, 600}, {800, 0, 640, 480}};

struct ViewCase {
    const char* name;
    std::vector<MonitorRect> monitors;
    ClientSize window;
    bool allMonitors;
    std::vector<ViewRect> views;
};

class MonitorViewRules : public ::testing::TestWithParam<ViewCase> {};

TEST_P(MonitorViewRules, ViewsAreTheMonitorsInWindowCoordinatesPrimaryFirst) {
    const ViewCase& c = GetParam();
    std::vector<ViewRect> views{{9, 9, 9, 9}};  // whatever was there goes
    monitorViews(c.monitors, c.window, c.allMonitors, views);
    EXPECT_EQ(views, c.views);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorViewRules,
    ::testing::Values(
        // One monitor filling the window: no views, the frame fills the window as ever.
        ViewCase{"OneMonitorFillsTheWindow", {{0, 0, 320, 240}}, {320, 240}, true, {}},
        ViewCase{"NoMonitors", {}, {320, 240}, true, {}},
        // OpenGL counts rows from the bottom: the shorter monitor's view starts 120 up.
        ViewCase{"SideBySide", kSideBySide, {1440, 600}, true, {{0, 0, 800, 600}, {800, 120, 640, 480}}},
        ViewCase{"PrimaryOnly", kSideBySide, {1440, 600}, false, {{0, 0, 800, 600}}},
        ViewCase{"PrimaryOnTheRight",
                 {{640, 0, 800, 600}, {0, 120, 640, 480}},
                 {1440, 600},
                 true,
                 {{640, 0, 800, 600}, {0, 0, 640, 480}}},
        ViewCase{"StackedPrimaryBelow",
                 {{0, 300, 400, 300}, {0, 0, 400, 300}},
                 {400, 600},
                 true,
                 {{0, 0, 400, 300}, {0, 300, 400, 300}}},
        // A window smaller than the monitors (not resized yet): views keep inside it.
        ViewCase{"ClippedToTheWindow", kSideBySide, {1000, 600}, true, {{0, 0, 800, 600}, {800, 120, 200, 480}}},
        ViewCase{"MonitorOutsideTheWindowHasNone", kSideBySide, {800, 600}, true, {{0, 0, 800, 600}}},
        ViewCase{"OneMonitorSmallerThanTheWindow", {{0, 0, 640, 480}}, {800, 600}, true, {{0, 120, 640, 480}}},
        ViewCase{"EmptyWindow", kSideBySide, {0, 0}, true, {}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

TEST(MonitorViewRules, WindowCoversEveryMonitorFromTheVirtualScreensCorner) {
    EXPECT_EQ(virtualScreenSize(kSideBySide, {1, 1}).width, 1440u);
    EXPECT_EQ(virtualScreenSize(kSideBySide, {1, 1}).height, 600u);
    const ClientSize stacked = virtualScreenSize({{0, 300, 400, 300}, {100, 0, 200, 300}}, {1, 1});
    EXPECT_EQ(stacked.width, 400u);
    EXPECT_EQ(stacked.height, 600u);
    const ClientSize fallback = virtualScreenSize({}, {320, 240});
    EXPECT_EQ(fallback.width, 320u);
    EXPECT_EQ(fallback.height, 240u);
}

// What a monitor shows of the test scene: the bright square's extent along
// the row and the column through the monitor's centre, in window pixels.
struct SquareSpan {
    int left = -1, right = -1, top = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// A white square of half-size 0.5 straight ahead of a camera 5 away (45
// degrees of vertical field), on a dark blue background, played by the Movie
// theme (camera 0, the clock standing still).
class MonitorsStage : public ::testing::Test {
protected:
    static constexpr float kSquareShareOfHeight = 0.5f / 2.0710678f;  // half-size / (5 · tan 22.5°)

    void buildScene(uint32_t theme) {
        test::RenderScene s(Colour(0, 0, 0.5f, 1));
        s.addFrontView();
        s.addModel(int32_t(s.addSquare(0.5f)), s.addMaterial(Colour(1, 1, 1, 1), Colour(1, 1, 1, 1)));
        s.finish();
        MemoryInputStream none({});
        readTheme(theme, none);
        ASSERT_NE(currentTheme(), nullptr);
    }

    void frames(ScreenSaver& saver, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            saver.windowHandler(saver.window(), kWmTimer, ScreenSaver::kTimerId, 0);
            saver.windowHandler(saver.window(), kWmPaint, 0, 0);
        }
        glFinish();  // the pixels are read straight from the window's buffer
    }
    // The first frame and one per upload show the loading screen; the next
    // is the theme's first.
    void play(ScreenSaver& saver) { frames(saver, saver.cacheTotal() + 2); }

    const uint8_t* at(ScreenSaver& saver, int x, int y) {
        OffscreenWindow* surface = stage.windows.surface(saver.window());
        return surface->buffer() + (size_t(y) * surface->width() + size_t(x)) * 4;
    }
    bool bright(ScreenSaver& saver, int x, int y) { return at(saver, x, y)[0] > 128; }
    bool black(ScreenSaver& saver, int x, int y) {
        const uint8_t* p = at(saver, x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    bool background(ScreenSaver& saver, int x, int y) {
        const uint8_t* p = at(saver, x, y);
        return p[0] == 0 && p[1] == 0 && p[2] > 100;
    }

    SquareSpan squareIn(ScreenSaver& saver, const MonitorRect& m) {
        SquareSpan span;
        const int cx = m.x + int(m.width) / 2;
        const int cy = m.y + int(m.height) / 2;
        for (int x = m.x; x < m.x + int(m.width); ++x)
            if (bright(saver, x, cy)) {
                if (span.left < 0) span.left = x;
                span.right = x;
            }
        for (int y = m.y; y < m.y + int(m.height); ++y)
            if (bright(saver, cx, y)) {
                if (span.top < 0) span.top = y;
                span.bottom = y;
            }
        return span;
    }

    // The square sits at the monitor's centre, as tall as the monitor's
    // height says, and square: the view has that monitor's proportions.
    void expectOwnView(ScreenSaver& saver, const MonitorRect& m) {
        SCOPED_TRACE("monitor at " + std::to_string(m.x) + "," + std::to_string(m.y));
        const SquareSpan span = squareIn(saver, m);
        ASSERT_GE(span.left, 0);
        ASSERT_GE(span.top, 0);
        EXPECT_LE(std::abs((span.left + span.right) - (2 * m.x + int(m.width) - 1)), 2);
        EXPECT_LE(std::abs((span.top + span.bottom) - (2 * m.y + int(m.height) - 1)), 2);
        EXPECT_NEAR(span.height(), kSquareShareOfHeight * float(m.height), 2.0);
        EXPECT_NEAR(span.width(), span.height(), 1.0);
        EXPECT_TRUE(background(saver, m.x + 2, m.y + 2));
    }

    test::ShellStage stage;
};

// A 200×160 primary and a 120×100 monitor to its right: a 320×160 window
// whose bottom-right 120×60 is on no monitor.
const std::vector<MonitorRect> kSmallPair{{0, 0, 200, 160}, {200, 0, 120, 100}};

TEST_F(MonitorsStage, EveryMonitorShowsTheSceneInAViewOfItsOwn) {
    buildScene(kThemeMovie);
    stage.display.setMonitors(kSmallPair);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    writeSetting(stage.settings, kMonitorsSetting, 1);
    saver.Initialise(kDesktop);
    ASSERT_NE(saver.window(), 0u);
    EXPECT_TRUE(stage.windows.called("createFullScreenWindow 65552 320x160"));
    EXPECT_EQ(stage.linesContaining("Covering 2 monitors, 320x160"), 1u);
    play(saver);

    expectOwnView(saver, kSmallPair[0]);
    expectOwnView(saver, kSmallPair[1]);
    // Where no monitor is, the window is black, not a stretched background.
    EXPECT_TRUE(black(saver, 260, 140));
    EXPECT_TRUE(black(saver, 319, 101));
    saver.Finalise();
    EXPECT_TRUE(views().empty());
}

TEST_F(MonitorsStage, PrimaryOnlyLeavesTheOtherMonitorsBlack) {
    buildScene(kThemeMovie);
    stage.display.setMonitors(kSmallPair);
    writeSetting(stage.settings, kMonitorsSetting, 0);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    play(saver);

    expectOwnView(saver, kSmallPair[0]);
    for (int y = 0; y < 160; y += 7)
        for (int x = 200; x < 320; x += 7) ASSERT_TRUE(black(saver, x, y)) << x << "," << y;
    saver.Finalise();
}

TEST_F(MonitorsStage, TheLoadingScreenShowsOnEveryMonitor) {
    buildScene(kThemeMovie);
    stage.display.setMonitors(kSmallPair);
    writeSetting(stage.settings, kMonitorsSetting, 1);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    ASSERT_GT(saver.cacheTotal(), 0u);
    frames(saver, 1);
    // The bar's frame (grey-green) spans 91 per cent of each monitor's width.
    auto barRowIn = [&](const MonitorRect& m) {
        // Rows 0.54 to 0.56 of the height from the top.
        const int y = m.y + int(0.55f * float(m.height));
        int coloured = 0;
        for (int x = m.x; x < m.x + int(m.width); ++x) coloured += at(saver, x, y)[1] > 60;
        return coloured;
    };
    EXPECT_GT(barRowIn(kSmallPair[0]), 150);
    EXPECT_GT(barRowIn(kSmallPair[1]), 90);
    EXPECT_LT(barRowIn(kSmallPair[1]), 121);
    saver.Finalise();
}

// The Logo theme drifts one step per displayed frame: after n frames on two
// monitors it has drifted exactly n steps, not 2n.
TEST_F(MonitorsStage, TheThemeStepsOncePerFrameWhateverTheMonitors) {
    test::InstalledScriptedClock clock(1000);
    buildScene(kThemeLogo);
    stage.display.setMonitors(kSmallPair);
    writeSetting(stage.settings, kMonitorsSetting, 1);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    play(saver);  // the uploads, then the theme's first frame
    ASSERT_TRUE(saver.themeInitialised());
    frames(saver, 4);

    LogoDrift expected;
    expected.direction = normalise(Vec3(1.0f, 0.5f, 0.0f));
    const float speed = float(readSetting(settingsRoot(), Theme_Logo::kSpeedSetting)) * 0.001f;
    for (int i = 0; i < 5; ++i) expected.step(speed);
    const auto* logo = static_cast<const Theme_Logo*>(currentTheme());
    EXPECT_FLOAT_EQ(logo->drift().offset.x, expected.offset.x);
    EXPECT_FLOAT_EQ(logo->drift().offset.y, expected.offset.y);
    saver.Finalise();
}

TEST_F(MonitorsStage, ViewsFollowMonitorsThatComeAndGo) {
    buildScene(kThemeMovie);
    writeSetting(stage.settings, kMonitorsSetting, 1);
    // One monitor at first: the window is its size and the frame fills it.
    stage.display.setMonitors({{0, 0, 320, 160}});
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    play(saver);
    expectOwnView(saver, {0, 0, 320, 160});

    // A second monitor appears inside the same virtual screen: two views, no move.
    stage.display.setMonitors(kSmallPair);
    saver.windowHandler(saver.window(), kWmDisplayChange, 32, makePointParam(320, 160));
    // Not a message with a header of its own; the change is one line.
    EXPECT_EQ(stage.linesContaining("WM_DISPLAYCHANGE"), 0u);
    EXPECT_EQ(stage.linesContaining("Monitors: 2, 320x160"), 1u);
    EXPECT_EQ(views().size(), 2u);
    frames(saver, 1);
    expectOwnView(saver, kSmallPair[0]);
    expectOwnView(saver, kSmallPair[1]);

    // It goes again: the window is asked to shrink to the primary, and until
    // it does, the part it no longer needs stays black.
    stage.display.setMonitors({{0, 0, 200, 160}});
    saver.windowHandler(saver.window(), kWmDisplayChange, 32, makePointParam(200, 160));
    EXPECT_TRUE(stage.windows.called("resizeFullScreenWindow " + std::to_string(saver.window()) + " 200x160"));
    frames(saver, 1);
    expectOwnView(saver, kSmallPair[0]);
    EXPECT_TRUE(black(saver, 260, 50));
    saver.Finalise();
}

// The virtual screen's corner can move while its size stays (a monitor
// left of the primary moves above it): the window is placed again whatever.
TEST_F(MonitorsStage, EveryDisplayChangePlacesTheWindowAgain) {
    buildScene(kThemeMovie);
    stage.display.setMonitors(kSmallPair);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    play(saver);
    const std::string placed = "resizeFullScreenWindow " + std::to_string(saver.window()) + " 320x160";
    for (int change = 1; change <= 2; ++change) {
        saver.windowHandler(saver.window(), kWmDisplayChange, 32, makePointParam(320, 160));
        EXPECT_EQ(std::count(stage.windows.calls().begin(), stage.windows.calls().end(), placed), change);
    }
    saver.Finalise();
}

TEST_F(MonitorsStage, APreviewDrawsItsWindowWholeWhateverTheMonitors) {
    buildScene(kThemeMovie);
    stage.display.setMonitors(kSmallPair);
    writeSetting(stage.settings, kMonitorsSetting, 1);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(0x4242, 0, 0, 160, 120);
    EXPECT_TRUE(saver.monitors().empty());
    EXPECT_TRUE(views().empty());
    play(saver);
    expectOwnView(saver, {0, 0, 160, 120});
    // A display change is the system's business in a preview.
    saver.windowHandler(saver.window(), kWmDisplayChange, 32, makePointParam(320, 160));
    EXPECT_TRUE(stage.windows.called("defaultHandling 0x7e"));
    EXPECT_TRUE(views().empty());
    saver.Finalise();
}

} // namespace
} // namespace vantolux
