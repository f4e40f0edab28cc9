// Frame pacing and visibility: the frame cap on the scripted clock, the run
// loop waiting between frames instead of spinning, no frames while nothing of
// the window can be seen (with the themes' clocks running on), and the cap's
// default in every loaded saver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/WindowsMessages.h"
#include "scene/SceneTables.h"
#include "settings/FrameRateSetting.h"
#include "settings/RegistryPersistence.h"
#include "shell/FramePacer.h"
#include "shell/Loader.h"
#include "shell/Runners.h"
#include "shell/ScreenSaver.h"
#include "support/ScriptedClock.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"
#include "themes/Theme_Logo.h"

namespace vantolux {
namespace {

constexpr uintptr_t kDesktop = 0x10010;
// Runs start here on the scripted clock, not at 0, as real clocks do.
constexpr uint32_t kStart = 5000;

// --- The pacer on its own -------------------------------------------------

TEST(FramePacer, WithoutAClockOrACapEveryTickIsAFrame) {
    {
        // No clock installed: time stands still, so a cap would stop at one frame.
        FramePacer pacer;
        pacer.start(20);
        EXPECT_FALSE(pacer.capped());
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(pacer.frameDue());
        EXPECT_EQ(pacer.millisecondsToNextFrame(), 0u);
    }
    for (int32_t maxFps : {0, -5}) {
        test::InstalledScriptedClock clock(kStart);
        FramePacer pacer;
        pacer.start(maxFps);
        EXPECT_FALSE(pacer.capped()) << maxFps;
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(pacer.frameDue()) << maxFps;
    }
}

TEST(FramePacer, TicksBetweenFramesAreRefusedAndTheWaitSaysWhenToComeBack) {
    test::InstalledScriptedClock clock(kStart);
    FramePacer pacer;
    pacer.start(20);
    EXPECT_TRUE(pacer.frameDue()) << "the first tick draws";
    EXPECT_FALSE(pacer.frameDue()) << "the same millisecond again does not";
    clock.advance(10);
    EXPECT_FALSE(pacer.frameDue());
    // Period 50 ms; a tick up to a quarter period early takes the frame.
    EXPECT_EQ(pacer.millisecondsToNextFrame(), 28u);
    // A loop its host ticks sleeps to the frame's own time on the beat.
    EXPECT_EQ(pacer.millisecondsToBeat(), 40u);
    clock.advance(28);
    EXPECT_TRUE(pacer.frameDue());
    EXPECT_EQ(pacer.millisecondsToNextFrame(), 50u) << "the early frame keeps the beat";
    EXPECT_EQ(pacer.millisecondsToBeat(), 62u) << "the beat, not the early tick, sets the time";
}

TEST(FramePacer, AFrameLateByMoreThanAPeriodStartsANewBeatInsteadOfBunching) {
    test::InstalledScriptedClock clock(kStart);
    FramePacer pacer;
    pacer.start(20);
    ASSERT_TRUE(pacer.frameDue());
    clock.advance(500);  // a pause: ten frames not drawn
    EXPECT_TRUE(pacer.frameDue());
    EXPECT_FALSE(pacer.frameDue()) << "the missed frames are not made up";
    EXPECT_EQ(pacer.millisecondsToNextFrame(), 38u);
}

// Frames taken by a tick every millisecond for a second from `start`.
std::vector<int> framesOfASecond(uint32_t start, int32_t maxFps) {
    test::InstalledScriptedClock clock(start);
    FramePacer pacer;
    pacer.start(maxFps);
    std::vector<int> frames;
    for (int ms = 0; ms < 1000; ++ms, clock.advance(1))
        if (pacer.frameDue()) frames.push_back(ms);
    return frames;
}

TEST(FramePacer, KeepsItsBeatAcrossTheClockWrapping) {
    const std::vector<int> plain = framesOfASecond(kStart, 25);
    // 25 a second; the first tick and then each up to 10 ms early.
    EXPECT_GE(plain.size(), 25u);
    EXPECT_LE(plain.size(), 26u);
    EXPECT_EQ(framesOfASecond(0xFFFFFFFFu - 400, 25), plain);
}

struct DisplayPaceCase {
    const char* name;
    uint32_t refreshRate;
    bool swapsWait;  // each frame's swap waits for the display's next refresh
    uint32_t least;
    uint32_t most;
    bool cappedAtTheEnd;
};

class FramePacerAtDisplayPace : public ::testing::TestWithParam<DisplayPaceCase> {};

// A tick every millisecond for a second; a frame's swap, where it waits,
// ends at the display's next refresh.
TEST_P(FramePacerAtDisplayPace, FramesFollowTheDisplayAndSwapsThatDoNotWaitFallBackToTheRefreshRate) {
    const DisplayPaceCase& c = GetParam();
    test::InstalledScriptedClock clock(kStart);
    FramePacer pacer;
    pacer.startAtDisplayPace(c.refreshRate);
    const uint32_t rate = FramePacer::usableRefreshRate(c.refreshRate);
    uint32_t frames = 0;
    for (uint32_t ms = 0; ms < 1000;) {
        if (pacer.frameDue()) {
            ++frames;
            if (c.swapsWait) {
                const uint32_t next = (ms * rate / 1000 + 1) * 1000 / rate + 1;
                clock.advance(next - ms);
                ms = next;
                continue;
            }
        }
        clock.advance(1);
        ++ms;
    }
    EXPECT_GE(frames, c.least);
    EXPECT_LE(frames, c.most);
    EXPECT_EQ(pacer.capped(), c.cappedAtTheEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FramePacerAtDisplayPace,
    ::testing::Values(DisplayPaceCase{"Waiting60Hz", 60, true, 59, 61, false},
                      DisplayPaceCase{"Waiting144Hz", 144, true, 142, 145, false},
                      // A driver that takes the swap interval and ignores it:
                      // kFastFrames too soon, then 60 a second.
                      DisplayPaceCase{"NotWaiting60Hz", 60, false, 65, 71, true},
                      DisplayPaceCase{"NotWaitingUnknownRate", 0, false, 65, 71, true},
                      DisplayPaceCase{"NotWaiting100Hz", 100, false, 105, 111, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, AtDisplayPaceWithoutAClockEveryTickIsAFrame) {
    FramePacer pacer;
    pacer.startAtDisplayPace(60);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(pacer.frameDue());
    EXPECT_FALSE(pacer.capped());
    pacer.startAtRefreshRate(60);
    EXPECT_FALSE(pacer.capped());
}

// --- Runs on the recording host --------------------------------------------

// A power-setting notice as Windows sends it with WM_POWERBROADCAST.
PowerBroadcastSetting displayState(uint32_t state, bool consoleDisplay = true, uint32_t length = 4) {
    PowerBroadcastSetting setting{};
    std::memcpy(setting.setting, kConsoleDisplayState, sizeof setting.setting);
    if (!consoleDisplay) setting.setting[0] ^= 0xFF;
    setting.dataLength = length;
    std::memcpy(setting.data, &state, sizeof state);
    return setting;
}

class ShellPacing : public ::testing::Test {
protected:
    void SetUp() override {
        test::fillSmallScene(parts);
        parts.themeSelector = kThemeLogo;
        stage.windows.useClock(&clock.clock());
    }
    void writeWithMaxFps(int32_t maxFps) {
        writeSetting(parts.settings, kMaxFpsSetting, maxFps);
        test::writeSaver(file, parts);
    }
    int runFullScreen() {
        ShellPlatform platform = stage.platform(file.path());
        return runScreenSaver(platform, {RunMode::FullScreen, kDesktop});
    }
    // Counts the frames swapped from `from` to `to` on the clock, then closes.
    uint32_t framesBetween(uint32_t from, uint32_t to) {
        uint32_t before = 0;
        stage.windows.atTime(from, [&] { before = stage.windows.framesSwapped(); });
        stage.windows.atTime(to, [&] { stage.windows.sendToNewest(kWmClose); });
        EXPECT_EQ(runFullScreen(), 0);
        return stage.windows.framesSwapped() - before;
    }
    uint32_t logoElapsed() {
        auto* logo = static_cast<Theme_Logo*>(currentTheme());
        return logo ? logo->clock().elapsed() : 0;
    }

    test::InstalledScriptedClock clock{kStart};
    test::ShellStage stage;
    test::TempFile file{"saver.scr"};
    test::PackageParts parts;
};

struct RateCase {
    const char* name;
    int32_t maxFps;
    uint32_t least;
    uint32_t most;
    bool swapsWait = true;  // what the host answers when asked to pace swaps by the display
};

class ShellFrameRate : public ShellPacing, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ShellFrameRate, ASecondOfScriptedTimeDrawsTheCappedNumberOfFramesAndWaitsBetweenThem) {
    const RateCase& c = GetParam();
    writeWithMaxFps(c.maxFps);
    stage.windows.answerDisplayPacing(c.swapsWait);
    const uint32_t frames = framesBetween(kStart + 1000, kStart + 2000);
    // Only the display's pace asks the host; a cap is the clock's alone.
    EXPECT_EQ(stage.windows.displayPacingAsked(), c.maxFps > 0 ? 0u : 1u);
    EXPECT_GE(frames, c.least);
    EXPECT_LE(frames, c.most);
    // All the time passes in waits, and the loop waits about once per frame
    // (a spinning loop would wait 0 ms thousands of times).
    const std::vector<uint32_t>& waits = stage.windows.idleWaits();
    EXPECT_TRUE(std::none_of(waits.begin(), waits.end(), [](uint32_t w) { return w == 0; }));
    EXPECT_LE(waits.size(), size_t(2 * (stage.windows.framesSwapped() + 5)));
    EXPECT_FALSE(stage.windows.called("idle limit reached"));
}

INSTANTIATE_TEST_SUITE_P(Caps, ShellFrameRate,
                         ::testing::Values(RateCase{"Twenty", 20, 19, 21}, RateCase{"Thirty", 30, 29, 31},
                                           RateCase{"Sixty", 60, 59, 61},
                                           RateCase{"CapWithoutDisplayWait", 30, 29, 31, false},
                                           // No cap, swaps wait for the display: as often as the
                                           // loop's own wait lets the timer in (no display here).
                                           RateCase{"DisplayRate", 0, 90, 101},
                                           // No cap, nothing to wait on: the stage display's 60 Hz.
                                           RateCase{"RefreshRateTimer", 0, 59, 61, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellPacing, TheRefreshRateTimerFollowsADisplayChange) {
    writeWithMaxFps(0);
    stage.windows.answerDisplayPacing(false);
    uint32_t atChange = 0, before = 0, after = 0;
    stage.windows.atTime(kStart + 1000, [&] {
        atChange = stage.windows.framesSwapped();
        ASSERT_TRUE(stage.display.applyMode({1024, 768, 32, 75}));
        stage.windows.sendToNewest(kWmDisplayChange, 32, makePointParam(1024, 768));
    });
    stage.windows.atTime(kStart + 1100, [&] { before = stage.windows.framesSwapped(); });
    stage.windows.atTime(kStart + 2100, [&] {
        after = stage.windows.framesSwapped();
        stage.windows.sendToNewest(kWmClose);
    });
    EXPECT_EQ(runFullScreen(), 0);
    EXPECT_GE(atChange, 59u);
    EXPECT_LE(atChange, 61u);
    EXPECT_GE(after - before, 74u) << "75 Hz after the change";
    EXPECT_LE(after - before, 76u);
    EXPECT_EQ(stage.windows.displayPacingAsked(), 2u);
}

struct HidingCase {
    const char* name;
    std::function<void(RecordingWindowHost&)> hide;
    std::function<void(RecordingWindowHost&)> show;
};

class ShellHidden : public ShellPacing, public ::testing::WithParamInterface<HidingCase> {};

TEST_P(ShellHidden, NoFramesWhileHiddenTheClockRunsOnAndTheNextFrameShowsTheLaterScene) {
    const HidingCase& c = GetParam();
    writeWithMaxFps(50);
    uint32_t framesAtHide = 0;
    uint32_t elapsedAtHide = 0;
    size_t waitsAtHide = 0;
    uint32_t framesAtShow = 0;
    uint32_t elapsedAtShow = 0;
    size_t waitsAtShow = 0;
    // 25 scene frames a second over 50: 0.4 s in, the scene is at frame 10.
    stage.windows.atTime(kStart + 400, [&] {
        c.hide(stage.windows);
        framesAtHide = stage.windows.framesSwapped();
        elapsedAtHide = logoElapsed();
        waitsAtHide = stage.windows.idleWaits().size();
    });
    stage.windows.atTime(kStart + 1400, [&] {
        framesAtShow = stage.windows.framesSwapped();
        elapsedAtShow = logoElapsed();
        waitsAtShow = stage.windows.idleWaits().size();
        c.show(stage.windows);
    });
    uint32_t sceneFrameAfter = kNoFrame;
    stage.windows.atTime(kStart + 1460, [&] {
        sceneFrameAfter = scene().sceneFrame;
        stage.windows.sendToNewest(kWmClose);
    });
    EXPECT_EQ(runFullScreen(), 0);

    ASSERT_GT(framesAtHide, 10u);
    EXPECT_EQ(framesAtShow, framesAtHide) << "nothing is drawn while hidden";
    EXPECT_GE(elapsedAtShow, elapsedAtHide + 1000) << "the theme's clock keeps running";
    // A second hidden is a few long waits, not a frame's worth each.
    const std::vector<uint32_t>& waits = stage.windows.idleWaits();
    EXPECT_LE(waitsAtShow - waitsAtHide, 5u);
    for (size_t i = waitsAtHide; i < waitsAtShow; ++i) EXPECT_EQ(waits[i], ScreenSaver::kHiddenIdleWait);
    // Shown again at 1.4 s: the scene goes on from about frame 35, not 10.
    EXPECT_GT(stage.windows.framesSwapped(), framesAtShow);
    EXPECT_GE(sceneFrameAfter, 34u);
    EXPECT_LE(sceneFrameAfter, 37u);
    EXPECT_EQ(stage.linesContaining("Nothing of the window can be seen: drawing pauses"), 1u);
    EXPECT_EQ(stage.linesContaining("The window can be seen again: drawing resumes"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShellHidden,
    ::testing::Values(
        HidingCase{"HiddenWindow", [](RecordingWindowHost& w) { w.sendToNewest(kWmShowWindow, 0); },
                   [](RecordingWindowHost& w) { w.sendToNewest(kWmShowWindow, 1); }},
        HidingCase{"Minimised",
                   [](RecordingWindowHost& w) { w.sendToNewest(kWmSize, kSizeMinimized, makePointParam(0, 0)); },
                   [](RecordingWindowHost& w) { w.sendToNewest(kWmSize, 0, makePointParam(320, 240)); }},
        HidingCase{"DisplayOff",
                   [](RecordingWindowHost& w) {
                       PowerBroadcastSetting off = displayState(kDisplayStateOff);
                       EXPECT_EQ(w.sendToNewest(kWmPowerBroadcast, kPbtPowerSettingChange, intptr_t(&off)), 1);
                   },
                   [](RecordingWindowHost& w) {
                       PowerBroadcastSetting on = displayState(kDisplayStateOn);
                       w.sendToNewest(kWmPowerBroadcast, kPbtPowerSettingChange, intptr_t(&on));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoticeCase {
    const char* name;
    PowerBroadcastSetting setting;
};

class ShellPowerNotice : public ShellPacing, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(ShellPowerNotice, NoticesThatDoNotTurnTheDisplayOffKeepTheFramesComing) {
    writeWithMaxFps(50);
    PowerBroadcastSetting setting = GetParam().setting;
    uint32_t framesAtNotice = 0;
    stage.windows.atTime(kStart + 300, [&] {
        stage.windows.sendToNewest(kWmPowerBroadcast, kPbtPowerSettingChange, intptr_t(&setting));
        framesAtNotice = stage.windows.framesSwapped();
    });
    stage.windows.atTime(kStart + 600, [&] { stage.windows.sendToNewest(kWmClose); });
    EXPECT_EQ(runFullScreen(), 0);
    EXPECT_GE(stage.windows.framesSwapped(), framesAtNotice + 14);
    EXPECT_EQ(stage.linesContaining("drawing pauses"), 0u);
    EXPECT_EQ(stage.linesContaining("Screensaver interrupted"), 0u) << "a notice is not a reason to close";
    EXPECT_EQ(stage.linesContaining("WM_POWERBROADCAST"), 0u) << "a notice that changes nothing is not logged";
}

INSTANTIATE_TEST_SUITE_P(Notices, ShellPowerNotice,
                         ::testing::Values(NoticeCase{"Dimmed", displayState(2)},
                                           NoticeCase{"OtherSetting", displayState(kDisplayStateOff, false)},
                                           NoticeCase{"DataTooShort", displayState(kDisplayStateOff, true, 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellPacing, ANullNoticeIsIgnored) {
    writeWithMaxFps(50);
    stage.windows.atTime(kStart + 100, [&] {
        stage.windows.sendToNewest(kWmPowerBroadcast, kPbtPowerSettingChange, 0);
    });
    stage.windows.atTime(kStart + 300, [&] { stage.windows.sendToNewest(kWmClose); });
    EXPECT_EQ(runFullScreen(), 0);
    EXPECT_EQ(stage.linesContaining("drawing pauses"), 0u);
    EXPECT_GE(stage.windows.framesSwapped(), 14u);
}

TEST_F(ShellPacing, PaintsWhileHiddenDrawNothing) {
    writeWithMaxFps(50);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    saver.Initialise(kDesktop);
    saver.windowHandler(saver.window(), kWmShowWindow, 0, 0);
    EXPECT_FALSE(saver.canBeSeen());
    saver.windowHandler(saver.window(), kWmPaint, 0, 0);
    EXPECT_EQ(stage.windows.framesSwapped(), 0u);
    EXPECT_EQ(saver.idleMilliseconds(), ScreenSaver::kHiddenIdleWait);
    saver.windowHandler(saver.window(), kWmShowWindow, 1, 0);
    saver.windowHandler(saver.window(), kWmPaint, 0, 0);
    EXPECT_EQ(stage.windows.framesSwapped(), 1u);
    saver.Finalise();
}

// --- The cap's default -------------------------------------------------------

TEST_F(ShellPacing, LoadingGivesTheCapItsDefaultWhereNeitherPackageNorUserSetsIt) {
    test::writeSaver(file, parts);
    ASSERT_TRUE(loadScreenSaver(file.path(), nullptr, stage.registry, stage.settings).loaded);
    EXPECT_EQ(readSetting(stage.settings, kMaxFpsSetting), kDefaultMaxFps);
}

TEST_F(ShellPacing, ThePackagesCapAndThenTheUsersWinOverTheDefault) {
    writeWithMaxFps(25);
    {
        SettingsNode settings;
        ASSERT_TRUE(loadScreenSaver(file.path(), nullptr, stage.registry, settings).loaded);
        EXPECT_EQ(readSetting(settings, kMaxFpsSetting), 25);
    }
    SettingsNode saved;
    writeSetting(saved, kMaxFpsSetting, 0);
    saveRegistry(stage.registry, saved, "Small Scene");
    SettingsNode settings;
    ASSERT_TRUE(loadScreenSaver(file.path(), nullptr, stage.registry, settings).loaded);
    EXPECT_EQ(readSetting(settings, kMaxFpsSetting), 0);
}

} // namespace
} // namespace vantolux
