// The screen-saver window: creation, the caching frames behind the loading
// screen, the theme's frames, what input closes it and when, and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "render/Geometry.h"
#include "render/Texture.h"
#include "scene/SceneTables.h"
#include "shell/LoadingScreen.h"
#include "shell/Loader.h"
#include "shell/ScreenSaver.h"
#include "base/WindowsMessages.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

// Both handles turn up in decimal in the recorded window calls and log lines: 0x10010 reads as
// 65552 and 0x4242 as 16962. Changing either means changing the expected strings below.
constexpr uintptr_t kDesktop = 0x10010;
constexpr uintptr_t kHostWindow = 0x4242;

class ScreenSaverWindow : public ::testing::Test {
protected:
    // A Logo saver with the small scene (1 geometry, 1 texture), loaded for real.
    void loadSmallScene() {
        // The package is written to the temporary file and read back through the real loader,
        // which fills the tables that scene() returns. Tests that need this scene call it before
        // begin(), because the number of items to upload is fixed there.
        test::PackageParts parts;
        test::fillSmallScene(parts);
        parts.themeSelector = kThemeLogo;
        test::writeSaver(file, parts);
        const LoadOutcome outcome = loadScreenSaver(file.path(), nullptr, stage.registry, stage.settings);
        // A failed ASSERT returns from this helper alone. The calling test carries on, so look at
        // this message first when later expectations fail as well.
        ASSERT_TRUE(outcome.loaded) << outcome.problem;
    }
    // Matches part of a line, so leading tabs may be left out, and a short text also counts longer
    // lines that contain it. The log belongs to the stage, so lines from two savers in one test
    // add up.
    size_t count(const std::string& text) { return stage.linesContaining(text); }
    // Runs one timer tick and the paint it asks for.
    void frame(ScreenSaver& saver) {
        // The paint is delivered by hand after the tick. The handle is read again for each
        // message, so the helper works on whichever window the saver has at that moment.
        saver.windowHandler(saver.window(), kWmTimer, ScreenSaver::kTimerId, 0);
        saver.windowHandler(saver.window(), kWmPaint, 0, 0);
    }

    // Savers are locals of the test bodies and are built on the stage's parts. As a fixture
    // member, the stage outlives them.
    test::ShellStage stage;
    test::TempFile file{"saver.scr"};
};

TEST_F(ScreenSaverWindow, ConstructionListsTheDisplayModes) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    // The 8-bit mode of the stage's display is left out.
    ASSERT_EQ(saver.displayModes().size(), 3u);
    EXPECT_EQ(saver.displayModes()[1].name, "800x600 16 Bit Colour");
    EXPECT_FALSE(saver.isRunning());
    // Construction makes no window: the handle stays 0 until Initialise() or begin().
    EXPECT_EQ(saver.window(), 0u);
}

TEST_F(ScreenSaverWindow, FullScreenWindowCoversTheCurrentModeAndHidesThePointer) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    ASSERT_NE(saver.window(), 0u);
    EXPECT_TRUE(saver.isRunning());
    EXPECT_TRUE(saver.isInterruptable());
    // The whole list is compared, so an extra call or a changed order fails too. The size 320x240
    // is the stage display's current mode, as no display settings are written here.
    EXPECT_EQ(stage.windows.calls(),
              (std::vector<std::string>{"registerWindowClass", "createFullScreenWindow 65552 320x240",
                                        "startTimer 101 1", "showCursor 0"}));
    EXPECT_TRUE(stage.display.applied().empty());
    const std::vector<std::string> lines = stage.log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "ScreenSaver::Initialise(parentWindowHandle:65552)");
    // WM_CREATE is handled while the window is still being created, so its line comes before the
    // one that reports the handle.
    EXPECT_EQ(lines[1], "\tScreenSaver::windowHandler(WM_CREATE)");
    EXPECT_EQ(count("\tWindow created with handle " + std::to_string(saver.window())), 1u);
    EXPECT_EQ(count("\tScreenSaver::windowHandler(WM_USER)"), 1u);
    EXPECT_EQ(count("\t\tScreenSaver now interruptable"), 1u);
    EXPECT_EQ(lines.back(), "\tHiding mouse pointer");
}

TEST_F(ScreenSaverWindow, ConfiguredModeIsAppliedAndSizesTheWindow) {
    // With these four settings the window takes the configured 1024x768 instead of the current
    // 320x240. They are written before the saver is constructed, so they are in place whenever it
    // reads them.
    writeSetting(stage.settings, "Display/Width", 1024);
    writeSetting(stage.settings, "Display/Height", 768);
    writeSetting(stage.settings, "Display/BitDepth", 32);
    writeSetting(stage.settings, "Display/RefreshRate", 75);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    EXPECT_EQ(stage.display.applied().size(), 1u);
    EXPECT_TRUE(stage.windows.called("createFullScreenWindow 65552 1024x768"));
    EXPECT_EQ(count("\tChanging display mode to 1024x768x32 at 75Hz"), 1u);
    saver.Finalise();
    EXPECT_EQ(stage.display.restores(), 1u);
}

TEST_F(ScreenSaverWindow, PreviewIsAChildThatLeavesThePointerAlone) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 152, 112);
    ASSERT_NE(saver.window(), 0u);
    // Unlike the full-screen list, this one ends at the timer: a showCursor call would make the
    // comparison fail.
    EXPECT_EQ(stage.windows.calls(), (std::vector<std::string>{"registerWindowClass",
                                                               "createChildWindow 16962 0 0 152x112",
                                                               "startTimer 101 1"}));
    EXPECT_EQ(stage.log.lines().front(),
              "ScreenSaver::begin(parentWindowHandle:16962, x:0, y:0, width:152, height:112)");
}

// The small scene plus two geometries and a texture: 3 + 2 items to upload.
TEST_F(ScreenSaverWindow, CachingFramesShowProgressThenTheThemeStarts) {
    loadSmallScene();
    // An empty geometry still counts as one item to upload. With the small scene's own pair the
    // total becomes 3 geometries and 2 textures, which is 5.
    scene().geometries.push_back(std::make_unique<Geometry>());
    scene().geometries.push_back(std::make_unique<Geometry>());
    auto texture = std::make_unique<Texture>();
    texture->width = texture->height = 2;
    // 2 x 2 pixels at three bytes each make 12 bytes.
    texture->pixels.assign(12, 200);
    scene().textures.push_back(std::move(texture));

    // begin() is given a width and height of 0 below, so the window takes this default size. The
    // pixel arithmetic in this test relies on 400 x 400.
    stage.windows.setDefaultSize(400, 400);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 0, 0);
    EXPECT_EQ(saver.cacheTotal(), 5u);
    OffscreenWindow* surface = stage.windows.surface(saver.window());
    ASSERT_NE(surface, nullptr);

    // White pixels of the bar's fill on the row through its middle.
    auto barFill = [&] {
        // Rows are 400 pixels of four bytes, so row 220 starts at byte 352000. The fourth byte of
        // a pixel is not looked at.
        const uint8_t* row = surface->buffer() + size_t(220) * 400 * 4;
        uint32_t white = 0;
        for (uint32_t x = 0; x < 400; ++x)
            if (row[x * 4] > 200 && row[x * 4 + 1] > 200 && row[x * 4 + 2] > 200) ++white;
        return white;
    };
    // The first frame shows the bar before anything is uploaded, and each later one has one more
    // item done: 0 to 5 of 5 takes six frames.
    for (uint32_t percent : {0u, 20u, 40u, 60u, 80u, 100u}) {
        frame(saver);
        EXPECT_EQ(saver.cacheDone() * 100 / 5, percent);
        // A full bar is 90% of the 400-pixel width. At 20% that is 20 * 0.009 * 400 = 72 pixels
        // and at 100% it is 360, with two pixels of slack for rounding at the edges.
        EXPECT_NEAR(double(barFill()), percent * 0.009 * 400, 2.0) << percent;
        // This holds for the 100% frame too: the full bar is shown once, and the theme waits for
        // the next frame.
        EXPECT_FALSE(saver.themeInitialised());
    }
    EXPECT_NE(scene().textures[0]->textureName, 0u);
    EXPECT_NE(scene().textures[1]->textureName, 0u);
    frame(saver);
    EXPECT_TRUE(saver.themeInitialised());
    EXPECT_EQ(count("Theme_Logo::Initialise()"), 1u);
    // Six caching frames and the theme's first one.
    EXPECT_EQ(stage.windows.framesSwapped(), 7u);

    saver.Finalise();
    // Finalise() gives up the uploaded texture but leaves the scene entry in place, so a later
    // window can upload it again.
    EXPECT_EQ(scene().textures[0]->textureName, 0u);
    EXPECT_EQ(count("Uncaching 2 scene textures"), 1u);
    EXPECT_EQ(count("Uncaching 3 scene geometry"), 1u);
}

TEST_F(ScreenSaverWindow, EmptySceneStartsTheThemeOnTheFirstFrame) {
    test::PackageParts parts;
    test::fillMinimal(parts);
    parts.themeSelector = kThemeLogo;
    test::writeSaver(file, parts);
    ASSERT_TRUE(loadScreenSaver(file.path(), nullptr, stage.registry, stage.settings).loaded);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 32, 32);
    EXPECT_EQ(saver.cacheTotal(), 0u);
    // With nothing to upload there is no loading frame at all, not even one at 0%.
    frame(saver);
    EXPECT_TRUE(saver.themeInitialised());
}

TEST_F(ScreenSaverWindow, LoadingScreenShowsTheCaption) {
    const std::vector<uint8_t>& caption = loadingCaptionPixels();
    ASSERT_EQ(caption.size(), size_t(kCaptionWidth) * kCaptionHeight * 3);
    // This counts bytes, not pixels. A white pixel contributes three, so the lower bound of 300
    // stands for 100 white pixels.
    const size_t white = size_t(std::count(caption.begin(), caption.end(), uint8_t(255)));
    EXPECT_GT(white, 3u * 100) << "LOADING is drawn";
    EXPECT_LT(white, caption.size() / 2) << "on black";

    stage.windows.setDefaultSize(1280, 1024);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    // One pending item is needed to get a loading frame. With an empty scene the first frame would
    // go straight to the theme and draw no caption.
    scene().geometries.push_back(std::make_unique<Geometry>());
    saver.begin(kHostWindow, 0, 0, 0, 0);
    frame(saver);
    // The caption's quad sits at (57, 521), 128 × 16, on the 1280 × 1024 screen.
    OffscreenWindow* surface = stage.windows.surface(saver.window());
    uint32_t lit = 0, litOutside = 0;
    // The scan covers a margin around the quad, so a caption that is shifted or stretched shows up
    // as lit pixels outside it. The quad's far edges are exclusive: x runs from 57 to 184 and y
    // from 521 to 536.
    for (uint32_t y = 500; y < 560; ++y)
        for (uint32_t x = 40; x < 200; ++x) {
            const uint8_t* p = surface->buffer() + (size_t(y) * 1280 + x) * 4;
            const bool isWhite = p[0] > 128 && p[1] > 128 && p[2] > 128;
            const bool inside = x >= 57 && x < 185 && y >= 521 && y < 537;
            (inside ? lit : litOutside) += isWhite ? 1 : 0;
        }
    EXPECT_GT(lit, 100u);
    EXPECT_EQ(litOutside, 0u);
}

TEST_F(ScreenSaverWindow, FiveMouseMovesAreIgnoredTheSixthCloses) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    // Kept in a local because window() returns 0 once the saver has closed, and the old handle is
    // still needed for the isLive() check.
    const uintptr_t window = saver.window();
    saver.windowHandler(window, kWmMouseMove, 0, makePointParam(10, 10));
    // Repeats of the same position are logged but do not count as movement.
    for (int repeat = 0; repeat < 4; ++repeat) saver.windowHandler(window, kWmMouseMove, 0, makePointParam(10, 10));
    for (uint32_t x = 11; x < 15; ++x) saver.windowHandler(window, kWmMouseMove, 0, makePointParam(x, 10));
    // The first message and the four new positions, x = 11 to 14, make five moves. All nine
    // messages are logged: 1 + 4 + 4.
    EXPECT_EQ(saver.mouseMoves(), 5u);
    EXPECT_EQ(count("Mouse movement ignored"), 5u);
    EXPECT_EQ(count("ScreenSaver::windowHandler(WM_MOUSEMOVE)"), 9u);
    EXPECT_TRUE(saver.isRunning());

    saver.windowHandler(window, kWmMouseMove, 0, makePointParam(20, 10));
    EXPECT_FALSE(saver.isRunning());
    EXPECT_EQ(saver.window(), 0u);
    EXPECT_FALSE(stage.windows.isLive(window));
    EXPECT_EQ(count("Screensaver interrupted"), 1u);
}

// One message and its expected effect. The name becomes part of the test's name, and why is a
// piece of the log line that gives the reason for closing; it is not read when closes is false.
struct InputCase {
    const char* name;
    uint32_t message;
    uintptr_t wParam;
    bool closes;
    const char* why;
};

class ScreenSaverInput : public ScreenSaverWindow, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ScreenSaverInput, FullScreenClosesOnlyOnItsInput) {
    const InputCase& c = GetParam();
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    const uintptr_t window = saver.window();
    // The result is 0 whether the message closes the window or is passed on, so the outcome has to
    // be read from the state and the recorded calls.
    EXPECT_EQ(saver.windowHandler(window, c.message, c.wParam, 0), 0);
    EXPECT_EQ(saver.isRunning(), !c.closes);
    EXPECT_EQ(stage.windows.isLive(window), !c.closes);
    if (c.closes) {
        EXPECT_EQ(count(c.why), 1u);
        EXPECT_EQ(count("Setting inactive and un-interruptable state"), 1u);
        EXPECT_EQ(count("Destroying window"), 1u);
        EXPECT_TRUE(stage.windows.called("showCursor 1"));
        EXPECT_TRUE(stage.windows.called("stopTimer 101"));
        EXPECT_TRUE(stage.windows.called("sendMessage 65552 0x210 2 0"));
        // The display is restored even though no mode was configured or applied: a full-screen
        // window does this whenever it is destroyed.
        EXPECT_EQ(stage.display.restores(), 1u);
        EXPECT_EQ(count("Resetting display"), 1u);
    } else {
        // The stage records the message number as lower-case hex without leading zeros, so 0x0101
        // is looked up as "defaultHandling 0x101".
        EXPECT_TRUE(stage.windows.called("defaultHandling " + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", c.message);
            return std::string(hex);
        }()));
    }
}

// ActivateApp and PowerBroadcast appear with closing and non-closing wParam values, which shows
// that the message number alone does not decide. The last argument names the tests, so names must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Messages, ScreenSaverInput,
    ::testing::Values(InputCase{"Key", kWmKeyDown, 'A', true, "Screensaver interrupted"},
                      InputCase{"LeftButton", kWmLButtonDown, 1, true, "Screensaver interrupted"},
                      InputCase{"RightButton", kWmRButtonDown, 2, true, "Screensaver interrupted"},
                      InputCase{"MiddleButton", kWmMButtonDown, 16, true, "Screensaver interrupted"},
                      InputCase{"Deactivated", kWmActivateApp, 0, true, "Screensaver interrupted"},
                      InputCase{"Suspend", kWmPowerBroadcast, kPbtApmSuspend, true,
                                "Computer entering hibernation mode"},
                      InputCase{"Activated", kWmActivateApp, 1, false, ""},
                      InputCase{"OtherPowerEvent", kWmPowerBroadcast, 7, false, ""},
                      InputCase{"KeyUp", 0x0101, 'A', false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenSaverWindow, PreviewIgnoresInputAndNeverClosesItself) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 40, 30);
    const uintptr_t window = saver.window();
    saver.windowHandler(window, kWmKeyDown, 'A', 0);
    saver.windowHandler(window, kWmLButtonDown, 0, 0);
    saver.windowHandler(window, kWmActivateApp, 0, 0);
    saver.windowHandler(window, kWmPowerBroadcast, kPbtApmSuspend, 0);
    // Ten different positions are well past the five moves a full-screen saver ignores. The count
    // of 0 below shows that a preview does not even track them.
    for (uint32_t x = 0; x < 10; ++x) saver.windowHandler(window, kWmMouseMove, 0, makePointParam(x, x));
    EXPECT_TRUE(saver.isRunning());
    EXPECT_EQ(count("Mouse movement ignored"), 0u);
    EXPECT_TRUE(stage.windows.called("defaultHandling 0x100"));

    // Its host closes it: no display reset, no cursor, the host is told.
    stage.windows.sendMessage(window, kWmClose, 0, 0);
    EXPECT_FALSE(saver.isRunning());
    EXPECT_FALSE(stage.windows.called("showCursor 1"));
    EXPECT_EQ(stage.display.restores(), 0u);
    EXPECT_TRUE(stage.windows.called("sendMessage 16962 0x210 2 0"));
}

TEST_F(ScreenSaverWindow, MessagesForAWindowNotYetOrNoLongerOursPassOn) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    // Before any window: not ours.
    EXPECT_EQ(saver.windowHandler(0x77, kWmKeyDown, 'A', 0), 0);
    EXPECT_TRUE(stage.windows.called("defaultHandling 0x100"));
    saver.Initialise(kDesktop);
    const uintptr_t window = saver.window();
    // The saver answers this message itself: a nonzero result tells Windows that the background
    // needs no further erasing.
    EXPECT_EQ(saver.windowHandler(window, kWmEraseBkgnd, 0, 0), 1);
    saver.windowHandler(window, kWmClose, 0, 0);
    // A late message for the destroyed window changes nothing.
    saver.windowHandler(window, kWmClose, 0, 0);
    // The first close set window() back to 0, so the second message no longer matches a window of
    // the saver and starts no second teardown.
    EXPECT_EQ(count("Destroying window"), 1u);
}

TEST_F(ScreenSaverWindow, FinaliseClosesAnOpenWindowOnly) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    saver.Finalise();
    EXPECT_EQ(count("\tWindow is still open and is being told to close"), 1u);
    EXPECT_FALSE(saver.isRunning());
    EXPECT_TRUE(stage.windows.called("unregisterWindowClass"));

    ScreenSaver second(stage.windows, stage.display, stage.settings);
    second.Initialise(kDesktop);
    // The key press has already destroyed the window, so the Finalise() that follows finds nothing
    // to close.
    second.windowHandler(second.window(), kWmKeyDown, 'A', 0);
    second.Finalise();
    // Both savers write to the same log, so the one line is still that of the first saver.
    EXPECT_EQ(count("Window is still open"), 1u);
}

TEST_F(ScreenSaverWindow, WidthZeroStillResetsTheDisplayOnDestroy) {
    writeSetting(stage.settings, "Display/Width", 0);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    saver.Finalise();
    // A width of 0 means no configured mode is even tested. The restore on destruction does not
    // depend on that.
    EXPECT_EQ(stage.display.tests(), 0u);
    EXPECT_EQ(stage.display.restores(), 1u);
}

// The log of a run in which nothing changes is the same on every system:
// the notices some systems send of their own accord add no lines.
TEST_F(ScreenSaverWindow, NoticesThatChangeNothingLeaveTheLogAlone) {
    writeSetting(stage.settings, "Display/Width", 1024);
    writeSetting(stage.settings, "Display/Height", 768);
    writeSetting(stage.settings, "Display/BitDepth", 32);
    writeSetting(stage.settings, "Display/RefreshRate", 75);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    const uintptr_t window = saver.window();
    // Restoring the mode tells the window, in the middle of its teardown.
    stage.display.onRestore([&] { stage.windows.sendMessage(window, kWmDisplayChange, 32, 0); });
    // Taken after Initialise() has written its own lines, so the later comparison sees just what
    // the two notices add.
    const size_t before = stage.log.lines().size();
    // Registering for the display state brings its current state at once.
    PowerBroadcastSetting on{};
    std::copy(std::begin(kConsoleDisplayState), std::end(kConsoleDisplayState), on.setting);
    // The value is four bytes long. Setting the first is enough, since the braces above zeroed the
    // rest and Windows stores the lowest byte first.
    on.dataLength = 4;
    on.data[0] = uint8_t(kDisplayStateOn);
    EXPECT_EQ(saver.windowHandler(window, kWmPowerBroadcast, kPbtPowerSettingChange, intptr_t(&on)), 1);
    // A display change that leaves the monitors as they were.
    saver.windowHandler(window, kWmDisplayChange, 32, 0);
    EXPECT_EQ(stage.log.lines().size(), before);
    saver.Finalise();
    // Checked after Finalise() so that the display change sent from the restore hook is covered as
    // well as the two direct notices.
    EXPECT_EQ(count("WM_POWERBROADCAST"), 0u);
    EXPECT_EQ(count("WM_DISPLAYCHANGE"), 0u);
    EXPECT_EQ(count("Monitors:"), 0u);
    const std::vector<std::string> lines = stage.log.lines();
    // Compares whole lines, tabs included, unlike count().
    const auto reset = std::find(lines.begin(), lines.end(), "\t\t\tResetting display");
    ASSERT_NE(reset, lines.end());
    ASSERT_NE(reset + 1, lines.end());
    // The hook's notice arrives between these two steps, so their lines being neighbours proves
    // that it logged nothing.
    EXPECT_EQ(reset[1], "\t\t\tShowing mouse cursor");
}

TEST_F(ScreenSaverWindow, ANewWindowUploadsEverythingAgain) {
    loadSmallScene();
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 32, 32);
    // Two items need three caching frames, at 0%, 50% and 100%, and the fourth frame starts the
    // theme.
    for (int i = 0; i < 4; ++i) frame(saver);
    EXPECT_TRUE(saver.themeInitialised());
    stage.windows.sendMessage(saver.window(), kWmClose, 0, 0);

    // The same saver is opened again without a Finalise() in between. Upload progress and the
    // theme's state must start afresh, as the new window has none of the old one's textures.
    saver.begin(kHostWindow, 0, 0, 32, 32);
    EXPECT_EQ(saver.cacheDone(), 0u);
    EXPECT_FALSE(saver.themeInitialised());
    for (int i = 0; i < 4; ++i) frame(saver);
    EXPECT_TRUE(saver.themeInitialised());
    EXPECT_EQ(count("Theme_Logo::Initialise()"), 2u);
    saver.Finalise();
}

TEST_F(ScreenSaverWindow, HostDestroyingTheParentDestroysThePreview) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.begin(kHostWindow, 0, 0, 40, 30);
    // The preview goes down with its parent and never receives WM_CLOSE, so its handle is cleared
    // while the saver still counts as running.
    stage.windows.destroyWindow(kHostWindow);
    EXPECT_EQ(saver.window(), 0u);
    // Only WM_CLOSE clears the running flag.
    EXPECT_TRUE(saver.isRunning());
    // Finalise() clears the running flag even when no window is left, and does not report one as
    // still open.
    saver.Finalise();
    EXPECT_FALSE(saver.isRunning());
    EXPECT_EQ(count("Window is still open"), 0u);
}

} // namespace
} // namespace vantolux
