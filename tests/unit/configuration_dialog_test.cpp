// The configuration dialog's common handling on the headless stage: what it
// shows at start, the live preview, OK and Cancel, Preview and the return of
// the small preview, the driver dialog, the web link, the Resolution list,
// the All monitors box, and what the theme's own procedure gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/MemoryInputStream.h"
#include "scene/SceneTables.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "shell/ConfigurationDialog.h"
#include "shell/DialogCommands.h"
#include "shell/ScreenSaver.h"
#include "base/WindowsMessages.h"
#include "support/DialogModel.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

using test::DialogModel;

constexpr uintptr_t kDialog = DialogModel::kHandle;
constexpr uint32_t kWmHScrollMessage = kWmHScroll;

// The host side of the dialog: records what the dialog asked for and runs
// a modal dialog by sending it WM_INITDIALOG and then the scripted messages.
class RecordingDialogHost final : public ConfigurationDialogHost {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
    };

    intptr_t runModalDialog(uint16_t templateId, uintptr_t owner, DialogProcedure& procedure) override {
        calls.push_back("runModalDialog " + std::to_string(templateId) + " " + std::to_string(owner));
        if (!script) return 0;
        DialogModel& model = *script;
        procedure.dialogProcedure(kDialog, kWmInitDialog, 0, 0);
        for (const Message& m : messages) {
            if (model.ended()) break;
            procedure.dialogProcedure(kDialog, m.message, m.wParam, 0);
        }
        return model.ended() ? model.endResult() : 0;
    }
    void centreWindow(uintptr_t window) override { calls.push_back("centreWindow " + std::to_string(window)); }
    void setCaption(uintptr_t, const std::string& caption) override { captions.push_back(caption); }
    void openInShell(uintptr_t owner, const std::string& address) override {
        calls.push_back("openInShell " + std::to_string(owner) + " " + address);
    }

    bool called(const std::string& line) const {
        for (const auto& c : calls)
            if (c == line) return true;
        return false;
    }

    std::vector<std::string> calls;
    std::vector<std::string> captions;
    DialogModel* script = nullptr;
    std::vector<Message> messages;
};

// The dialog as a window of the recording host while it lives: what the
// previews send it (their parent notification) runs at once, as user32 does.
class DialogWindow final : public WindowProcedure {
public:
    DialogWindow(RecordingWindowHost& host, DialogProcedure& dialog) : host_(host), dialog_(dialog) {
        host_.attach(kDialog, *this);
    }
    ~DialogWindow() { host_.detach(kDialog); }
    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return dialog_.dialogProcedure(window, message, wParam, lParam);
    }

private:
    RecordingWindowHost& host_;
    DialogProcedure& dialog_;
};

uintptr_t click(int control, uint32_t notification = kBnClicked) {
    return makeCommandParam(uint32_t(control), notification);
}

class ConfigurationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene().playback.author = "Made by A. Author";
        scene().playback.web = "http://example.invalid/saver";
        scene().playback.title = "Orbits";
        makeTheme(kThemeLogo);
    }
    void TearDown() override { releaseTheme(); }

    void makeTheme(uint32_t selector) {
        MemoryInputStream none({});
        readTheme(selector, none);
    }
    ConfigurationPlatform platform() {
        return {dialogs, stage.windows, stage.display, stage.registry, stage.messageBox, stage.settings};
    }
    intptr_t send(ConfigurationDialog& dialog, uint32_t message, uintptr_t wParam = 0) {
        return dialog.dialogProcedure(kDialog, message, wParam, 0);
    }

    test::ShellStage stage;
    DialogModel model;
    RecordingDialogHost dialogs;
};

std::string childAtPreview(uintptr_t parent, int x, int y, int w, int h) {
    return "createChildWindow " + std::to_string(parent) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(w) + "x" + std::to_string(h);
}

TEST_F(ConfigurationDialogTest, StartShowsTheCreditsTitleListAndALivePreview) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    EXPECT_EQ(send(dialog, kWmInitDialog), 1);  // the theme's answer

    EXPECT_EQ(dialogs.calls.front(), "centreWindow " + std::to_string(kDialog));
    EXPECT_EQ(model.control(config_dialog::kCredit).text, "Made by A. Author");
    EXPECT_EQ(model.control(config_dialog::kWebLink).text, "http://example.invalid/saver");
    EXPECT_EQ(dialogs.captions, std::vector<std::string>{"Orbits"});
    EXPECT_TRUE(stage.windows.called(childAtPreview(kDialog, 12, 12, 260, 260)));
    EXPECT_TRUE(saver.isRunning());
    const auto& items = model.control(config_dialog::kResolution).items;
    ASSERT_EQ(items.size(), saver.displayModes().size() + 1);
    EXPECT_EQ(items.front(), "Desktop");
    // The theme initialised its own controls too (Logo's rotation slider).
    EXPECT_TRUE(model.has(1009));
}

TEST_F(ConfigurationDialogTest, AnEmptyTitleKeepsTheTemplateCaption) {
    scene().playback.title.clear();
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    EXPECT_TRUE(dialogs.captions.empty());
}

struct PreviewPlace {
    uint32_t theme;
    int x, y, width, height;
};

class ThemePreviewPlace : public ConfigurationDialogTest, public ::testing::WithParamInterface<PreviewPlace> {};

TEST_P(ThemePreviewPlace, PreviewSitsWhereTheThemeSays) {
    makeTheme(GetParam().theme);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    const PreviewPlace& p = GetParam();
    EXPECT_TRUE(stage.windows.called(childAtPreview(kDialog, p.x, p.y, p.width, p.height)));
}

INSTANTIATE_TEST_SUITE_P(ConfigurationDialog, ThemePreviewPlace,
                         ::testing::Values(PreviewPlace{kThemeMovie, 12, 12, 320, 260},
                                           PreviewPlace{kThemeDynamics, 12, 12, 260, 260},
                                           PreviewPlace{kThemeLogo, 12, 12, 260, 260}));

TEST_F(ConfigurationDialogTest, OkSavesTheWholeTreeClosesThePreviewAndEndsWithOk) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    writeSetting(stage.settings, "Theme/Logo/Speed", 123);
    send(dialog, kWmCommand, click(kDialogOk));

    EXPECT_TRUE(model.ended());
    EXPECT_EQ(model.endResult(), kDialogOk);
    EXPECT_FALSE(saver.isRunning());
    SettingsNode saved;
    loadRegistry(stage.registry, saved, "Orbits");
    EXPECT_EQ(readSetting(saved, "Theme/Logo/Speed"), 123);
    EXPECT_EQ(readSetting(saved, "Theme/Logo/Rotation"), readSetting(stage.settings, "Theme/Logo/Rotation"));
}

TEST_F(ConfigurationDialogTest, CancelAfterChangesLeavesTheRegistryAsItWas) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    writeSetting(stage.settings, "Theme/Logo/Speed", 123);
    send(dialog, kWmCommand, click(config_dialog::kResolution, kCbnSelChange));
    send(dialog, kWmCommand, click(kDialogCancel));

    EXPECT_TRUE(model.ended());
    EXPECT_EQ(model.endResult(), 0);
    EXPECT_FALSE(saver.isRunning());
    SettingsNode saved;
    loadRegistry(stage.registry, saved, "Orbits");
    EXPECT_TRUE(saved.children().empty());
}

TEST_F(ConfigurationDialogTest, DesktopInTheResolutionListStoresZeroInAllFourDisplayValues) {
    for (const char* path : {"Display/Width", "Display/Height", "Display/BitDepth", "Display/RefreshRate"})
        writeSetting(stage.settings, path, 7);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    model.control(config_dialog::kResolution).selection = 0;
    send(dialog, kWmCommand, click(config_dialog::kResolution, kCbnSelChange));
    for (const char* path : {"Display/Width", "Display/Height", "Display/BitDepth", "Display/RefreshRate"})
        EXPECT_EQ(readSetting(stage.settings, path), 0) << path;
}

TEST_F(ConfigurationDialogTest, ResolutionListIgnoresOtherNotifications) {
    writeSetting(stage.settings, "Display/Width", 7);
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    model.control(config_dialog::kResolution).selection = 0;
    send(dialog, kWmCommand, click(config_dialog::kResolution, 3));  // a drop-down opening
    EXPECT_EQ(readSetting(stage.settings, "Display/Width"), 7);
}

// The box shows Display/Monitors at start; a click (the box has already
// toggled itself) writes its new state, any other notification nothing.
TEST_F(ConfigurationDialogTest, AllMonitorsBoxShowsAndWritesTheMonitorsSetting) {
    struct Case {
        int32_t stored;
        bool shownTicked;
        bool tickedByUser;
        uint32_t notification;
        int32_t expected;
    };
    const Case cases[] = {
        {1, true, false, kBnClicked, 0},  // unticked: the primary monitor only
        {0, false, true, kBnClicked, 1},
        {7, true, false, kBnClicked, 0},  // any non-zero value ticks it
        {1, true, false, 5, 1},           // a notification that is not a click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writeSetting(stage.settings, "Display/Monitors", c.stored);
        ScreenSaver saver(stage.windows, stage.display, stage.settings);
        ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
        send(dialog, kWmInitDialog);
        EXPECT_EQ(model.control(config_dialog::kAllMonitors).checked, c.shownTicked);
        model.control(config_dialog::kAllMonitors).checked = c.tickedByUser;
        send(dialog, kWmCommand, click(config_dialog::kAllMonitors, c.notification));
        EXPECT_EQ(readSetting(stage.settings, "Display/Monitors"), c.expected);
        send(dialog, kWmCommand, click(kDialogCancel));
    }
}

TEST_F(ConfigurationDialogTest, PreviewRunsFullScreenThenTheSmallPreviewReturns) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    const uintptr_t small = saver.window();
    send(dialog, kWmCommand, click(config_dialog::kPreview));

    EXPECT_TRUE(dialog.fullPreviewRunning());
    EXPECT_FALSE(stage.windows.isLive(small));
    EXPECT_TRUE(stage.windows.called("createFullScreenWindow " + std::to_string(kDialog) + " 320x240"));
    const uintptr_t full = saver.window();
    ASSERT_NE(full, 0u);

    saver.Finalise();  // input closed the full-screen window
    send(dialog, kWmParentNotify, kWmDestroy);
    EXPECT_FALSE(dialog.fullPreviewRunning());
    EXPECT_TRUE(saver.isRunning());
    EXPECT_NE(saver.window(), full);
    EXPECT_EQ(stage.windows.window(saver.window())->parent, kDialog);
}

TEST_F(ConfigurationDialogTest, SmallPreviewBackFromTheFullPreviewDrawsAndClosesWithTheDialog) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    DialogWindow dialogWindow(stage.windows, dialog);
    send(dialog, kWmInitDialog);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        send(dialog, kWmCommand, click(config_dialog::kPreview));
        ASSERT_TRUE(dialog.fullPreviewRunning());
        const uintptr_t full = saver.window();
        // A key ends the full-screen preview; its teardown tells the dialog,
        // which starts the small preview again inside that notification.
        stage.windows.sendMessage(full, kWmKeyDown, 0, 0);
        EXPECT_FALSE(stage.windows.isLive(full));
        EXPECT_FALSE(dialog.fullPreviewRunning());
        const uintptr_t small = saver.window();
        ASSERT_NE(small, 0u);
        ASSERT_TRUE(stage.windows.isLive(small));
        EXPECT_EQ(stage.windows.window(small)->parent, kDialog);
        EXPECT_TRUE(saver.isRunning());

        const uint32_t before = stage.windows.framesSwapped();
        uint32_t message = 0;
        uintptr_t wParam = 0;
        for (int i = 0; i < 8; ++i) stage.windows.dispatchNextMessage(message, wParam);
        EXPECT_GT(stage.windows.framesSwapped(), before) << "the small preview is frozen";
    }
    send(dialog, kWmCommand, click(kDialogOk));
    EXPECT_TRUE(model.ended());
    EXPECT_EQ(stage.windows.newestWindow(), 0u) << "a preview window outlived the dialog";
}

TEST_F(ConfigurationDialogTest, TheSmallPreviewsOwnDestructionRestartsNothing) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    saver.Finalise();
    const size_t before = stage.windows.calls().size();
    send(dialog, kWmParentNotify, kWmDestroy);
    EXPECT_FALSE(saver.isRunning());
    EXPECT_EQ(stage.windows.calls().size(), before);
}

TEST_F(ConfigurationDialogTest, WebLinkClickOpensTheAddressAndTheCreditLineDoesNot) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    send(dialog, kWmCommand, click(config_dialog::kCredit));
    send(dialog, kWmCommand, click(config_dialog::kWebLink, 1));  // not a click
    EXPECT_FALSE(dialogs.called("openInShell " + std::to_string(kDialog) + " http://example.invalid/saver"));
    send(dialog, kWmCommand, click(config_dialog::kWebLink));
    EXPECT_TRUE(dialogs.called("openInShell " + std::to_string(kDialog) + " http://example.invalid/saver"));
}

class WebLinkAddress : public ConfigurationDialogTest,
                       public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(WebLinkAddress, OnlyWebAddressesGoToTheShell) {
    scene().playback.web = GetParam().first;
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmCommand, click(config_dialog::kWebLink));
    EXPECT_EQ(dialogs.called("openInShell " + std::to_string(kDialog) + " " + GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(ConfigurationDialog, WebLinkAddress,
                         ::testing::Values(std::pair{"https://example.invalid/", true},
                                           std::pair{"HTTP://EXAMPLE.INVALID/", true},
                                           std::pair{"http://", false}, std::pair{"", false},
                                           std::pair{"C:\\Windows\\System32\\cmd.exe", false},
                                           std::pair{"file:///C:/evil.exe", false},
                                           std::pair{"javascript:alert(1)", false}));

TEST_F(ConfigurationDialogTest, DriverButtonOpensTheDriverDialogOwnedByTheDialog) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    send(dialog, kWmCommand, click(config_dialog::kConfigureDriver));
    EXPECT_TRUE(dialogs.called("runModalDialog 102 " + std::to_string(kDialog)));
}

TEST_F(ConfigurationDialogTest, DisplayChangeCentresTheDialogAgain) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmDisplayChange);
    EXPECT_TRUE(dialogs.called("centreWindow " + std::to_string(kDialog)));
}

TEST_F(ConfigurationDialogTest, ThemeControlsReachTheThemeAndOtherMessagesOnlyTheTheme) {
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    send(dialog, kWmInitDialog);
    model.control(1008).position = 321;  // Logo's Speed slider
    send(dialog, kWmHScrollMessage);
    // Themes keep their settings in the program's tree.
    EXPECT_EQ(readSetting(settingsRoot(), "Theme/Logo/Speed"), 321);
    EXPECT_EQ(send(dialog, kWmMouseMove), 0);
}

TEST_F(ConfigurationDialogTest, WithoutAThemeCommonMessagesAnswerOneAndOthersZero) {
    releaseTheme();
    ScreenSaver saver(stage.windows, stage.display, stage.settings);
    ConfigurationDialog dialog(dialogs, saver, stage.registry, stage.settings);
    EXPECT_EQ(send(dialog, kWmCommand, click(config_dialog::kConfigureDriver)), 1);
    EXPECT_EQ(send(dialog, kWmMouseMove), 0);
}

TEST_F(ConfigurationDialogTest, RunnerUsesTheThemesTemplateAndReportsOk) {
    dialogs.script = &model;
    dialogs.messages = {{kWmCommand, click(kDialogOk)}};
    ConfigurationPlatform p = platform();
    EXPECT_TRUE(runConfigurationDialog(p, 0x77));
    EXPECT_TRUE(dialogs.called("runModalDialog 348 119"));
    EXPECT_TRUE(stage.messageBox.shown().empty());
}

TEST_F(ConfigurationDialogTest, RunnerReportsCancel) {
    dialogs.script = &model;
    dialogs.messages = {{kWmCommand, click(kDialogCancel)}};
    ConfigurationPlatform p = platform();
    EXPECT_FALSE(runConfigurationDialog(p, 0x77));
}

TEST_F(ConfigurationDialogTest, RunnerWithoutAThemeShowsAMessageInsteadOfADialog) {
    releaseTheme();
    ConfigurationPlatform p = platform();
    EXPECT_FALSE(runConfigurationDialog(p, 0x77));
    EXPECT_TRUE(dialogs.calls.empty());
    ASSERT_EQ(stage.messageBox.shown().size(), 1u);
}

} // namespace
} // namespace vantolux
