// Dialog 347 of the Dynamics theme on the control model: what each control
// shows from the settings, what it writes back, which messages rebuild.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include "settings/SettingsNode.h"
#include "base/WindowsMessages.h"
#include "support/DialogModel.h"
#include "support/DynamicsStage.h"

namespace vantolux {
namespace {

using test::DialogModel;
using test::DynamicsSettings;

// Messages are sent with the dialog model's own handle, and the init test ends by asking the model
// whether it saw a foreign one.
constexpr uintptr_t kDialog = DialogModel::kHandle;

// Reads the four settings back from the tree in the member order of DynamicsSettings: objects,
// speed, size, type. The braces are positional, so a reordering of either side would compare the
// wrong numbers without a compile error.
DynamicsSettings storedSettings() {
    SettingsNode& root = settingsRoot();
    return {readSetting(root, Theme_Dynamics::kObjectsSetting), readSetting(root, Theme_Dynamics::kSpeedSetting),
            readSetting(root, Theme_Dynamics::kSizeSetting), readSetting(root, Theme_Dynamics::kTypeSetting)};
}

// The two radio states are separate flags because a stored type may match neither button, and then
// both must stay unchecked.
struct InitCase {
    DynamicsSettings settings;
    bool tumblingChecked;
    bool bouncingChecked;
};

class DynamicsDialogInitTest : public ::testing::TestWithParam<InitCase> {};

TEST_P(DynamicsDialogInitTest, ShowsTheSettings) {
    const InitCase c = GetParam();
    Theme_Dynamics theme;
    // The settings are written after the theme is constructed, because its constructor writes its
    // own defaults over whatever the tree holds.
    test::writeDynamicsSettings(c.settings);
    DialogModel dialog;
    EXPECT_EQ(theme.dialogProcedure(kDialog, kWmInitDialog, 0, 0), 1);
    const std::pair<int, int32_t> trackbars[] = {{Theme_Dynamics::kObjectsTrackbar, c.settings.objects},
                                                 {Theme_Dynamics::kSpeedTrackbar, c.settings.speed},
                                                 {Theme_Dynamics::kSizeTrackbar, c.settings.size}};
    for (const auto& [control, value] : trackbars) {
        EXPECT_EQ(dialog.control(control).rangeMin, 0) << control;
        EXPECT_EQ(dialog.control(control).rangeMax, 1000) << control;
        EXPECT_EQ(dialog.control(control).position, value) << control;
    }
    EXPECT_EQ(dialog.control(Theme_Dynamics::kTumblingRadio).checked, c.tumblingChecked);
    EXPECT_EQ(dialog.control(Theme_Dynamics::kBouncingRadio).checked, c.bouncingChecked);
    EXPECT_EQ(storedSettings(), c.settings) << "showing changes no setting";
    EXPECT_FALSE(dialog.sawForeignHandle());
}

// Type 1 checks Tumbling, type 0 checks Bouncing and type 2 checks neither. The last row gives
// each slider a different value, so two swapped trackbars would fail there.
INSTANTIATE_TEST_SUITE_P(Table, DynamicsDialogInitTest,
                         ::testing::Values(InitCase{{500, 500, 0, 1}, true, false},
                                           InitCase{{0, 1000, 1000, 0}, false, true},
                                           InitCase{{17, 3, 999, 2}, false, false}));

// A click on a mode button with its state after the click.
struct CommandCase {
    const char* name;
    int control;
    uint32_t notification;
    bool checked;
    int32_t typeAfter;  // from Type 5, which no button writes
};

class DynamicsDialogCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(DynamicsDialogCommandTest, WritesTheModeOfACheckedButton) {
    const CommandCase c = GetParam();
    Theme_Dynamics theme;
    // Type 5 belongs to neither button, so a write of 0 or 1 shows up. The three differing slider
    // values would likewise show a click that touched a setting other than the type.
    test::writeDynamicsSettings({300, 400, 500, 5});
    DialogModel dialog;
    // The checked state is set before the message is sent, since the outcome depends on it: the
    // same click writes the mode when the button is checked and leaves 5 when it is not.
    dialog.control(c.control).checked = c.checked;
    // The answer is 1 in each row, including those where the click is ignored, so handling the
    // message does not imply that a setting changed.
    EXPECT_EQ(theme.dialogProcedure(kDialog, kWmCommand, makeCommandParam(uint32_t(c.control), c.notification), 0),
              1);
    EXPECT_EQ(storedSettings(), (DynamicsSettings{300, 400, 500, c.typeAfter}));
}

// The last two rows each break one condition: a notification other than a click, and a click from
// a control that is not a mode button. Both must leave type 5 in place.
INSTANTIATE_TEST_SUITE_P(
    Table, DynamicsDialogCommandTest,
    ::testing::Values(CommandCase{"Tumbling", Theme_Dynamics::kTumblingRadio, kBnClicked, true, 1},
                      CommandCase{"Bouncing", Theme_Dynamics::kBouncingRadio, kBnClicked, true, 0},
                      CommandCase{"TumblingUnchecked", Theme_Dynamics::kTumblingRadio, kBnClicked, false, 5},
                      CommandCase{"BouncingUnchecked", Theme_Dynamics::kBouncingRadio, kBnClicked, false, 5},
                      CommandCase{"OtherNotification", Theme_Dynamics::kTumblingRadio, 5, true, 5},
                      CommandCase{"OtherControl", Theme_Dynamics::kObjectsTrackbar, kBnClicked, true, 5}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(DynamicsDialog, OtherMessagesAreNotHandled) {
    Theme_Dynamics theme;
    DialogModel dialog;
    // A dialog procedure returns 0 for a message it did not process, which leaves that message to
    // the default handling of the dialog manager.
    for (uint32_t message : {0x0000u, 0x0002u, 0x0010u, 0x0113u, 0x0115u, 0x0400u})
        EXPECT_EQ(theme.dialogProcedure(kDialog, message, 0, 0), 0) << message;
}

// Any slider writes all three positions and rebuilds every body of the
// preview; a mode button rebuilds nothing.
TEST(DynamicsDialog, SlidersRebuildTheBodiesAndModeButtonsDoNot) {
    test::DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({500, 500, 0, Theme_Dynamics::kTumbling});
    // Objects at 500 of 1000 gives 50 bodies on top of the one that is there even at 0.
    ASSERT_EQ(theme.bodies().size(), 51u);
    DialogModel dialog;
    theme.dialogProcedure(kDialog, kWmInitDialog, 0, 0);

    dialog.control(Theme_Dynamics::kBouncingRadio).checked = true;
    // The box handle serves as the witness: a rebuild destroys the boxes and creates new ones, so
    // an unchanged handle means the bodies were left alone.
    const dGeomID firstBox = theme.bodies()[0].box;
    theme.dialogProcedure(kDialog, kWmCommand, makeCommandParam(Theme_Dynamics::kBouncingRadio, kBnClicked), 0);
    EXPECT_EQ(theme.bodies()[0].box, firstBox);
    EXPECT_EQ(readSetting(settingsRoot(), Theme_Dynamics::kTypeSetting), Theme_Dynamics::kBouncing);

    dialog.control(Theme_Dynamics::kObjectsTrackbar).position = 1000;
    dialog.control(Theme_Dynamics::kSpeedTrackbar).position = 250;
    dialog.control(Theme_Dynamics::kSizeTrackbar).position = 1000;
    EXPECT_EQ(theme.dialogProcedure(kDialog, kWmHScroll, 0, 0), 1);
    EXPECT_EQ(storedSettings(), (DynamicsSettings{1000, 250, 1000, Theme_Dynamics::kBouncing}));
    // Objects 1000 would give 101 bodies, but Size 1000 lowers that to 21. The change from 51
    // shows that the new positions were stored before the rebuild read them.
    EXPECT_EQ(theme.bodies().size(), 21u);

    // The Speed slider alone rebuilds too.
    dialog.control(Theme_Dynamics::kSpeedTrackbar).position = 900;
    // Speed does not affect the body count, so 21 alone would prove nothing here. The capture
    // starts just before the message, which makes the first line logged the evidence of the
    // rebuild.
    test::LogCapture log;
    theme.dialogProcedure(kDialog, kWmHScroll, 0, 0);
    EXPECT_EQ(log.lines().front(), "Theme_Dynamics::update()");
    EXPECT_EQ(theme.bodies().size(), 21u);
}

} // namespace
} // namespace vantolux
