// The run modes end to end on the headless platform: loading (with progress
// and the saved settings), the run loop, how each run ends, and what a
// package that cannot be used does to each runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scene/PackageWriter.h"
#include "scene/SceneTables.h"
#include "settings/RegistryPersistence.h"
#include "shell/BareRuntime.h"
#include "shell/Loader.h"
#include "shell/Runners.h"
#include "shell/ScreenSaver.h"
#include "base/WindowsMessages.h"
#include "support/ExecutableImages.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

// The recording host writes window handles in decimal, so this value appears in the expected call
// strings below as 65552, and kHostWindow (0x4242) as 16962.
constexpr uintptr_t kDesktop = 0x10010;
constexpr uintptr_t kHostWindow = 0x4242;

// Writes a valid small saver to a temporary file before each test, then drives runScreenSaver on
// it through the stage. The stage plays the part of Windows and keeps a record of what was asked
// of it, which the tests read once the run has returned.
class ShellRunners : public ::testing::Test {
protected:
    void SetUp() override {
        test::fillSmallScene(parts);
        parts.themeSelector = kThemeLogo;
        test::writeSaver(file, parts);
    }
    size_t count(const std::string& text) { return stage.linesContaining(text); }
    // The platform is built anew for each run, but the stage behind it belongs to the fixture. A
    // test that runs twice therefore sees the calls, log lines and message boxes of both runs
    // added together.
    int run(RunMode mode, uintptr_t window) {
        ShellPlatform platform = stage.platform(file.path());
        return runScreenSaver(platform, {mode, window});
    }

    test::ShellStage stage;
    test::TempFile file{"saver.scr"};
    test::PackageParts parts;
};

TEST_F(ShellRunners, FullScreenDrawsUntilAKeyThenCleansUp) {
    // Input has to be scheduled before run(), because run() returns only when the loop has ended.
    // With nothing scheduled, no key or close message would arrive to end it.
    stage.windows.after(10, [&] { stage.windows.sendToNewest(kWmKeyDown, 'Q'); });
    EXPECT_EQ(run(RunMode::FullScreen, kDesktop), 0);

    // The first and last recorded calls set and clear the running flag, so window creation,
    // drawing and teardown must all fall between them.
    EXPECT_EQ(stage.windows.calls().front(), "setScreenSaverRunning 1");
    EXPECT_EQ(stage.windows.calls().back(), "setScreenSaverRunning 0");
    EXPECT_TRUE(stage.windows.called("createFullScreenWindow 65552 320x240"));
    EXPECT_TRUE(stage.windows.called("postQuit 0"));
    // The host logs this entry when it cuts off a loop that idles too long. Its absence shows that
    // the key ended the run and not the host's own limit.
    EXPECT_FALSE(stage.windows.called("idle limit reached"));
    EXPECT_GE(stage.windows.framesSwapped(), 10u);
    EXPECT_EQ(count("Theme_Logo::Initialise()"), 1u);
    EXPECT_EQ(count("Window is still open"), 0u);
    EXPECT_TRUE(scene().geometries.empty()) << "the scene is torn down";
    EXPECT_TRUE(stage.messageBox.shown().empty());
}

TEST_F(ShellRunners, TestModeRunsFullScreenToo) {
    stage.windows.after(3, [&] { stage.windows.sendToNewest(kWmLButtonDown); });
    EXPECT_EQ(run(RunMode::Test, kDesktop), 0);
    EXPECT_TRUE(stage.windows.called("createFullScreenWindow 65552 320x240"));
}

TEST_F(ShellRunners, LoadingReportsTheInflatedSizeAndReachesItAtTheEnd) {
    // Closing at the first chance keeps the run short, since this test looks at nothing but the
    // loading that comes before the loop.
    stage.windows.after(0, [&] { stage.windows.sendToNewest(kWmClose); });
    EXPECT_EQ(run(RunMode::FullScreen, kDesktop), 0);
    EXPECT_EQ(stage.loading.runs(), 1u);
    // parts.write() gives the package before compression, so the progress range counts inflated
    // bytes and not the size of the saver file on disk.
    EXPECT_EQ(stage.loading.range(), uint32_t(parts.write().size()));
    const std::vector<uint32_t>& positions = stage.loading.positions();
    // An assertion and not an expectation, because back() on an empty vector below would be
    // undefined.
    ASSERT_FALSE(positions.empty());
    // Sorted order lets a position repeat but not go backwards, so the progress shown to the user
    // can pause but never retreat.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), stage.loading.range());
}

TEST_F(ShellRunners, SavedSettingsWinOverThePackage) {
    // The same setting gets 100 in the package and 900 in the registry. Reading 900 after the load
    // shows that the saved value is applied over the package's.
    writeSetting(parts.settings, "Theme/Logo/Rotation", 100);
    test::writeSaver(file, parts);
    SettingsNode saved;
    writeSetting(saved, "Theme/Logo/Rotation", 900);
    // The settings are filed under the saver's title. This string has to match the title in the
    // package, checked below as playback.title, or the loader would not find the saved value.
    saveRegistry(stage.registry, saved, "Small Scene");

    const LoadOutcome outcome = loadScreenSaver(file.path(), nullptr, stage.registry, stage.settings);
    ASSERT_TRUE(outcome.loaded) << outcome.problem;
    EXPECT_EQ(readSetting(stage.settings, "Theme/Logo/Rotation"), 900);
    EXPECT_EQ(scene().playback.title, "Small Scene");
    EXPECT_EQ(scene().renderableModels.size(), 1u);
    EXPECT_NE(currentTheme(), nullptr);
}

// Every monitor unless the package or the user's saved choice says otherwise.
TEST_F(ShellRunners, MonitorsSettingDefaultsToEveryMonitor) {
    struct Case {
        const char* name;
        int32_t inPackage;  // -1: the package leaves it out
        int32_t saved;      // -1: nothing saved
        int32_t expected;
    };
    // The last row pairs a package value of 0 with a saved 1 and expects 1, so the user's choice
    // has to beat the package. The "user" row saves 0 where the package is silent, so there it has
    // to beat the default of 1.
    const Case cases[] = {{"default", -1, -1, 1}, {"package", 0, -1, 0}, {"user", -1, 0, 0}, {"userOverPackage", 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Package, registry and settings are all new for each row. A value left from an earlier
        // row would otherwise hide a missing default.
        test::PackageParts described;
        test::fillSmallScene(described);
        described.themeSelector = kThemeLogo;
        if (c.inPackage >= 0) writeSetting(described.settings, "Display/Monitors", c.inPackage);
        test::writeSaver(file, described);
        MemoryRegistryStore registry;
        if (c.saved >= 0) {
            SettingsNode saved;
            writeSetting(saved, "Display/Monitors", c.saved);
            saveRegistry(registry, saved, "Small Scene");
        }
        SettingsNode settings;
        const LoadOutcome outcome = loadScreenSaver(file.path(), nullptr, registry, settings);
        ASSERT_TRUE(outcome.loaded) << outcome.problem;
        EXPECT_EQ(readSetting(settings, "Display/Monitors"), c.expected);
    }
}

TEST_F(ShellRunners, PreviewEndsWhenTheHostClosesIt) {
    stage.windows.after(5, [&] { stage.windows.sendToNewest(kWmClose); });
    EXPECT_EQ(run(RunMode::Preview, kHostWindow), 0);
    // The preview is a child of the host's window, placed at its origin, where a full-screen run
    // would create a top-level window of its own.
    EXPECT_TRUE(stage.windows.called("createChildWindow 16962 0 0 64x48"));
    // A preview runs inside another program's dialog, so it must not tell the system that a screen
    // saver is active.
    EXPECT_FALSE(stage.windows.called("setScreenSaverRunning 1"));
    // 0x210 is WM_PARENTNOTIFY and its first parameter, 2, is WM_DESTROY: the host window is told
    // that its preview child is going away.
    EXPECT_TRUE(stage.windows.called("sendMessage 16962 0x210 2 0"));
}

TEST_F(ShellRunners, PreviewAlsoEndsWhenTheHostDestroysItsWindow) {
    // Here the parent is destroyed and the preview gets no close message of its own. The loop must
    // still receive its quit, or it would go on without a window.
    stage.windows.after(5, [&] { stage.windows.destroyWindow(kHostWindow); });
    EXPECT_EQ(run(RunMode::Preview, kHostWindow), 0);
    EXPECT_TRUE(stage.windows.called("postQuit 0"));
    EXPECT_FALSE(stage.windows.called("idle limit reached"));
}

TEST_F(ShellRunners, PreviewIgnoresInputWhileRunning) {
    // The same key ends a full-screen run. Here the close comes two steps later, and the four
    // frames expected below show that the run went on past the key.
    stage.windows.after(2, [&] { stage.windows.sendToNewest(kWmKeyDown, 'Q'); });
    stage.windows.after(4, [&] { stage.windows.sendToNewest(kWmClose); });
    EXPECT_EQ(run(RunMode::Preview, kHostWindow), 0);
    EXPECT_GE(stage.windows.framesSwapped(), 4u);
}

TEST_F(ShellRunners, ConfigurationLoadsThenRunsTheDialogWithItsOwner) {
    EXPECT_EQ(run(RunMode::Configure, 66048), 0);
    // The window passed to run() must reach the dialog unchanged as its owner, and the dialog must
    // open exactly once.
    EXPECT_EQ(stage.configured, std::vector<uintptr_t>{66048});
    EXPECT_EQ(stage.loading.runs(), 1u);
    // Configuring makes no calls on the window host at all, not even the running flag that
    // brackets a full-screen run.
    EXPECT_TRUE(stage.windows.calls().empty());
    EXPECT_TRUE(scene().geometries.empty());
}

TEST_F(ShellRunners, ChangePasswordDoesNothing) {
    EXPECT_EQ(run(RunMode::ChangePassword, 1234), 0);
    EXPECT_EQ(stage.loading.runs(), 0u);
    EXPECT_TRUE(stage.windows.calls().empty());
}

TEST_F(ShellRunners, TheLoopReturnsTheExitCodeWmQuitCarries) {
    // The quit is posted directly, with a code other than 0, so the 7 returned can only have come
    // from the quit message. The running flag must still be cleared on this way out.
    stage.windows.after(3, [&] { stage.windows.postQuit(7); });
    EXPECT_EQ(run(RunMode::FullScreen, kDesktop), 7);
    EXPECT_FALSE(stage.windows.called("idle limit reached"));
    EXPECT_EQ(stage.windows.calls().back(), "setScreenSaverRunning 0");
}

struct StartFailure {
    const char* name;
    // Window creation can fail by returning no window or by throwing, and the runner has to end in
    // the same way for both.
    RecordingWindowHost::Refusal how;
};

class ShellStartFailure : public ShellRunners, public ::testing::WithParamInterface<StartFailure> {};

// Without a window nothing could ever end the loop: the run must stop at
// once, with a word to the user, and leave the desktop as it found it.
TEST_P(ShellStartFailure, FullScreenWithoutAWindowEndsWithCodeOneAndRestoresTheDesktop) {
    // A saved display mode makes the run change the display before it asks for a window. Without
    // one there would be no mode change to undo, and the restore check below would prove nothing.
    SettingsNode saved;
    writeSetting(saved, "Display/Width", 640);
    writeSetting(saved, "Display/Height", 480);
    writeSetting(saved, "Display/BitDepth", 32);
    writeSetting(saved, "Display/RefreshRate", 60);
    saveRegistry(stage.registry, saved, "Small Scene");
    stage.windows.refuseWindows(GetParam().how);

    EXPECT_EQ(run(RunMode::FullScreen, kDesktop), kStartFailedExitCode);
    EXPECT_FALSE(stage.windows.called("idle limit reached"));
    EXPECT_FALSE(stage.windows.called("showCursor 0")) << "the pointer was hidden";
    // One mode applied and one restore: the failed start did change the display and then put it
    // back exactly once.
    ASSERT_EQ(stage.display.applied().size(), 1u);
    EXPECT_EQ(stage.display.restores(), 1u);
    ASSERT_EQ(stage.messageBox.shown().size(), 1u);
    // rfind with a start position of 0 can match only at the beginning, so this tests that the
    // text starts with the phrase.
    EXPECT_EQ(stage.messageBox.shown()[0].text.rfind("The screen saver could not start: ", 0), 0u);
    EXPECT_EQ(stage.windows.calls().back(), "setScreenSaverRunning 0");
    EXPECT_TRUE(scene().geometries.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, ShellStartFailure,
                         ::testing::Values(StartFailure{"NoWindow", RecordingWindowHost::Refusal::ReturnNone},
                                           StartFailure{"Throws", RecordingWindowHost::Refusal::Throw}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Damage { kMissingFile, kCorrupt, kNotAPackage, kInvalid };

struct FailureCase {
    const char* name;
    Damage damage;
    RunMode mode;
    // Whether a message box is expected. The cases set it to false for previews, which fail
    // without one and leave just the log line.
    bool messageBox;
};

class ShellLoadFailure : public ShellRunners, public ::testing::WithParamInterface<FailureCase> {
protected:
    // Starts from the valid saver that SetUp wrote. The missing and invalid cases return early
    // because they have already dealt with the file; going on to the final write would bring the
    // removed file back.
    void damage(Damage how) {
        std::vector<uint8_t> bytes = file.read();
        switch (how) {
        case Damage::kMissingFile: std::filesystem::remove(file.path()); return;
        case Damage::kCorrupt:
            // The container still fits; the middle of its zlib stream is garbage.
            for (size_t i = 60; i < 160; ++i) bytes[i] ^= 0x5A;
            break;
        case Damage::kNotAPackage: bytes.assign(200, 'x'); break;
        case Damage::kInvalid: {
            test::PackageParts bad;
            test::fillSmallScene(bad);
            // The container stays intact and inflates normally, but a material now names texture
            // 5, which the small scene does not have. The failure therefore comes from checking
            // the contents and not from unpacking.
            bad.tables.materials[0]->textures[0] = 5;
            test::writeSaver(file, bad);
            return;
        }
        }
        file.write(bytes);
    }
};

TEST_P(ShellLoadFailure, EndsWithCodeOneAndOneMessageOutsidePreview) {
    const FailureCase& c = GetParam();
    damage(c.damage);
    EXPECT_EQ(run(c.mode, kHostWindow), kLoadFailedExitCode);
    EXPECT_EQ(stage.loading.runs(), 1u) << "the loading display was shown and closed";
    EXPECT_EQ(stage.messageBox.shown().size(), c.messageBox ? 1u : 0u);
    if (c.messageBox) {
        // Plain words first, the detail after them.
        const std::string& text = stage.messageBox.shown()[0].text;
        EXPECT_EQ(text.rfind("This screen saver's data is damaged or incomplete", 0), 0u) << text;
        EXPECT_NE(text.find("A fresh copy of the screen saver from its author will fix this."), std::string::npos);
        const size_t detail = text.find("\n\nThe screen saver could not be loaded: ");
        ASSERT_NE(detail, std::string::npos) << text;
        // The text must go on past the heading, so that the message gives an actual reason and not
        // just the words that introduce one.
        EXPECT_GT(text.size(), detail + std::string("\n\nThe screen saver could not be loaded: ").size());
        EXPECT_EQ(stage.messageBox.shown()[0].caption, "Vantolux");
    }
    // Logged once in every mode, previews included, where it is the one trace of the failure that
    // this test finds.
    EXPECT_EQ(count("The screen saver could not be loaded: "), 1u);
    EXPECT_FALSE(stage.windows.called("createFullScreenWindow 65552 320x240"));
    EXPECT_EQ(stage.windows.newestWindow(), 0u);
    EXPECT_TRUE(stage.configured.empty());
    EXPECT_TRUE(scene().geometries.empty());
    EXPECT_EQ(currentTheme(), nullptr);
    // Checked for full-screen runs alone, as the other modes do not set the running flag. calls()
    // may then be empty, and back() must not be used on it.
    if (c.mode == RunMode::FullScreen) {
        EXPECT_EQ(stage.windows.calls().back(), "setScreenSaverRunning 0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, ShellLoadFailure,
    ::testing::Values(FailureCase{"MissingFullScreen", Damage::kMissingFile, RunMode::FullScreen, true},
                      FailureCase{"MissingPreview", Damage::kMissingFile, RunMode::Preview, false},
                      FailureCase{"MissingConfigure", Damage::kMissingFile, RunMode::Configure, true},
                      FailureCase{"CorruptFullScreen", Damage::kCorrupt, RunMode::FullScreen, true},
                      FailureCase{"CorruptPreview", Damage::kCorrupt, RunMode::Preview, false},
                      FailureCase{"NotAPackageConfigure", Damage::kNotAPackage, RunMode::Configure, true},
                      FailureCase{"InvalidFullScreen", Damage::kInvalid, RunMode::FullScreen, true},
                      FailureCase{"InvalidPreview", Damage::kInvalid, RunMode::Preview, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The runtime with nothing appended, picked as the screen saver by mistake:
// it says once what it is, then ends quietly at each idle timeout; the
// configuration a user asks for says it every time.
struct BareCase {
    const char* name;
    bool elf;
    // The runs happen in this order on one stage, and told must have an entry for each of them,
    // since both vectors are read with the same index.
    std::vector<RunMode> runs;
    std::vector<bool> told;  // whether each run shows the message
};

class BareRuntime : public ShellRunners, public ::testing::WithParamInterface<BareCase> {};

TEST_P(BareRuntime, SaysOnceWhatItIsThenEndsQuietly) {
    const BareCase& c = GetParam();
    file.write(c.elf ? test::syntheticElf(500) : test::syntheticPe({true, 2, 64, 0}).bytes);
    // Running totals, because the stage keeps the records of earlier runs. For
    // ConfigurationTellsEachTime, shown goes 1, 2, 2, 3 and quiet goes 0, 0, 1, 1.
    size_t shown = 0;
    size_t quiet = 0;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run(c.runs[i], kHostWindow), kLoadFailedExitCode);
        shown += c.told[i] ? 1 : 0;
        quiet += c.told[i] ? 0 : 1;
        ASSERT_EQ(stage.messageBox.shown().size(), shown);
        // A run either shows the message or logs this line, never both, so the two totals always
        // add up to the number of runs so far.
        EXPECT_EQ(count("it has no scene, so it ends at once"), quiet);
        EXPECT_EQ(stage.windows.newestWindow(), 0u);
        EXPECT_TRUE(stage.configured.empty());
        EXPECT_EQ(stage.loading.runs(), 0u) << "no loading display for nothing to load";
        if (c.runs[i] == RunMode::FullScreen) {
            EXPECT_EQ(stage.windows.calls().back(), "setScreenSaverRunning 0");
        }
    }
    for (const auto& box : stage.messageBox.shown()) {
        EXPECT_EQ(box.text, bareRuntimeMessage());
        EXPECT_EQ(box.caption, "Vantolux");
    }
    EXPECT_EQ(bareRuntimeMessage().rfind("This is the Vantolux runtime, not a screen saver", 0), 0u);
    EXPECT_NE(bareRuntimeMessage().find("\"Make a screen saver\""), std::string::npos);
    // The bare runtime is complete as it is, so its message must not borrow the wording used for a
    // broken package.
    EXPECT_EQ(bareRuntimeMessage().find("damaged"), std::string::npos);
    // Noted beside the savers' settings, under the program's own key.
    const RegistryStore::Key key = stage.registry.openKey(RegistryStore::kCurrentUser, "Software\\Vantolux");
    ASSERT_NE(key, 0u);
    RegistryValue value;
    // This registry value is what carries "already told" from one run to the next. The test checks
    // that it exists and is a DWORD, and leaves its number open.
    EXPECT_TRUE(stage.registry.queryValue(key, kBareRuntimeToldValue, value));
    EXPECT_EQ(value.type, uint32_t(kRegDword));
    stage.registry.closeKey(key);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BareRuntime,
    ::testing::Values(
        BareCase{"FullScreenTellsOnce",
                 false,
                 {RunMode::FullScreen, RunMode::FullScreen, RunMode::Preview, RunMode::FullScreen},
                 {true, false, false, false}},
        BareCase{"PreviewTellsFirst", false, {RunMode::Preview, RunMode::FullScreen}, {true, false}},
        BareCase{"ConfigurationTellsEachTime",
                 false,
                 {RunMode::FullScreen, RunMode::Configure, RunMode::FullScreen, RunMode::Configure},
                 {true, true, false, true}},
        BareCase{"LinuxRuntime", true, {RunMode::FullScreen, RunMode::FullScreen}, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellRunners, ADamagedPackageAfterARealProgramIsStillReportedAsDamaged) {
    // Unlike the bare runtime, something is appended here: a cut-off saver.
    std::vector<uint8_t> bytes = test::syntheticPe({}).bytes;
    const std::vector<uint8_t> container = compressPackage(parts.write());
    // Dropping the last 20 bytes leaves a container that begins properly but is cut short, as
    // after an interrupted copy.
    bytes.insert(bytes.end(), container.begin(), container.end() - 20);
    file.write(bytes);
    // Two identical runs show that the told-once rule of the bare runtime does not spread to
    // damaged savers, which must report the problem each time.
    for (const RunMode mode : {RunMode::FullScreen, RunMode::FullScreen}) {
        EXPECT_EQ(run(mode, kDesktop), kLoadFailedExitCode);
    }
    ASSERT_EQ(stage.messageBox.shown().size(), 2u) << "told at every start";
    EXPECT_EQ(stage.messageBox.shown()[1].text.rfind("This screen saver's data is damaged or incomplete", 0), 0u);
    EXPECT_EQ(count("it has no scene"), 0u);
}

TEST_F(ShellRunners, InvalidPackageNamesTheProblem) {
    test::PackageParts bad;
    test::fillSmallScene(bad);
    bad.tables.materials[0]->textures[0] = 5;
    test::writeSaver(file, bad);
    // Calls the loader directly to read its own problem text. The failure tests above go through a
    // runner and check the message wrapped around it.
    const LoadOutcome outcome = loadScreenSaver(file.path(), nullptr, stage.registry, stage.settings);
    EXPECT_FALSE(outcome.loaded);
    EXPECT_NE(outcome.problem.find("the package is invalid: "), std::string::npos) << outcome.problem;
    EXPECT_NE(outcome.problem.find("names texture 5"), std::string::npos) << outcome.problem;
}

} // namespace
} // namespace vantolux
