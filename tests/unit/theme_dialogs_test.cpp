// The three theme dialog procedures against the control model: what each
// control shows when the dialog opens, which setting a change writes, which
// messages the procedure claims, and which changes restart the theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "io/MemoryInputStream.h"
#include "settings/SettingsNode.h"
#include "base/WindowsMessages.h"
#include "support/DialogModel.h"
#include "support/RenderScene.h"
#include "support/TestSupport.h"
#include "themes/Theme.h"
#include "themes/ThemeDialogControls.h"
#include "themes/Theme_Dynamics.h"
#include "themes/Theme_Logo.h"
#include "themes/Theme_Movie.h"

namespace vantolux {
namespace {

using test::DialogModel;

constexpr uint32_t kWmMouseMove = 0x0200;  // a message no theme handles

// One theme of each kind, made by the factory, and a clean scene.
class ThemeDialog : public ::testing::Test {
protected:
    // Declared before the dialog model, so it is destroyed after it: members go in reverse order
    // of declaration.
    test::SceneGuard guard;
    DialogModel dialog;

    // The destructor body runs before any member is destroyed, so the theme is released while the
    // dialog model and the scene guard still exist.
    ~ThemeDialog() override { releaseTheme(); }

    // The factory reads from an empty stream, so a theme gets no stored data here, and tests write
    // the settings they need afterwards. The result refers to the current theme, so take a new
    // reference after each call instead of keeping one across calls or past releaseTheme().
    Theme& make(uint32_t selector) {
        MemoryInputStream none({});
        readTheme(selector, none);
        return *currentTheme();
    }
    // The last argument is always 0. A real WM_HSCROLL names its trackbar there, so in these tests
    // a procedure cannot tell from the message which slider moved.
    int send(Theme& theme, uint32_t message, uintptr_t wParam = 0) {
        return theme.dialogProcedure(DialogModel::kHandle, message, wParam, 0);
    }
    // As in a real WM_COMMAND, the control id and the notification code travel packed together in
    // wParam.
    int command(Theme& theme, int control, uint32_t notification) {
        return send(theme, kWmCommand, makeCommandParam(uint32_t(control), notification));
    }
};

// Both helpers go through the one global settings tree, so a value written here is what the
// procedures find, and what they write is what get() returns.
void set(const char* path, int32_t value) { writeSetting(settingsRoot(), path, value); }
int32_t get(const char* path) { return readSetting(settingsRoot(), path); }

// ---- what the controls show when the dialog opens ----

enum class Shows { kPosition, kTick };

// How expected is read depends on shows: as a slider position for kPosition, or as zero against
// non-zero for kTick.
struct InitialCase {
    const char* name;
    uint32_t theme;
    const char* path;  // the setting, written after the theme is made
    int32_t value;
    int control;
    Shows shows;
    int32_t expected;
};

// The parameter comes in through WithParamInterface because ThemeDialog already derives from
// testing::Test; TestWithParam would add a second Test base.
class ThemeDialogInitial : public ThemeDialog, public ::testing::WithParamInterface<InitialCase> {};

// The setting is written between making the theme and opening the dialog, so the init message
// itself has to read it. For LogoRotation, 120 is stored first, and slider 1009 must then stand at
// 120 in a range of 0 to 1000.
TEST_P(ThemeDialogInitial, ControlShowsTheSetting) {
    const InitialCase& c = GetParam();
    Theme& theme = make(c.theme);
    set(c.path, c.value);
    EXPECT_EQ(send(theme, kWmInitDialog), 1);
    DialogModel::Control& control = dialog.control(c.control);
    EXPECT_TRUE(control.enabled);
    if (c.shows == Shows::kPosition) {
        EXPECT_EQ(control.position, c.expected);
        EXPECT_EQ(control.rangeMin, 0);
        EXPECT_EQ(control.rangeMax, 1000);
    } else {
        EXPECT_EQ(control.checked, c.expected != 0);
    }
    EXPECT_FALSE(dialog.sawForeignHandle());
}

// A slider shows its setting unscaled, so one value serves as both the input and the expectation.
// A button needs its own expected tick, because the two can differ: a Shadows value of -5 ticks
// the box, and a Type of 0 ticks button 1016.
#define TRACKBAR(name, theme, path, value, control) InitialCase{name, theme, path, value, control, Shows::kPosition, value}
#define BUTTON(name, theme, path, value, control, tick) InitialCase{name, theme, path, value, control, Shows::kTick, tick}

// Both values of Theme/Dynamics/Type are tried on both radio buttons, so a procedure that ticks
// the right one but also leaves the other ticked fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeDialogInitial,
    ::testing::Values(
        TRACKBAR("LogoRotation", kThemeLogo, "Theme/Logo/Rotation", 120, 1009),
        TRACKBAR("LogoSpeed", kThemeLogo, "Theme/Logo/Speed", 340, 1008),
        TRACKBAR("LogoSize", kThemeLogo, "Theme/Logo/Size", 1000, 1007),
        BUTTON("LogoShadowsOn", kThemeLogo, "Renderer/Shadows", 1, 1044, 1),
        BUTTON("LogoShadowsAnyNonZero", kThemeLogo, "Renderer/Shadows", -5, 1044, 1),
        BUTTON("LogoShadowsOff", kThemeLogo, "Renderer/Shadows", 0, 1044, 0),
        BUTTON("MovieShadowsOn", kThemeMovie, "Renderer/Shadows", 1, 1044, 1),
        BUTTON("MovieShadowsOff", kThemeMovie, "Renderer/Shadows", 0, 1044, 0),
        TRACKBAR("DynamicsObjects", kThemeDynamics, "Theme/Dynamics/Objects", 10, 1017),
        TRACKBAR("DynamicsSpeed", kThemeDynamics, "Theme/Dynamics/Speed", 999, 1008),
        TRACKBAR("DynamicsSize", kThemeDynamics, "Theme/Dynamics/Size", 0, 1007),
        BUTTON("DynamicsTumblingTicksTumbling", kThemeDynamics, "Theme/Dynamics/Type", 1, 1013, 1),
        BUTTON("DynamicsTumblingLeavesBouncing", kThemeDynamics, "Theme/Dynamics/Type", 1, 1016, 0),
        BUTTON("DynamicsBouncingTicksBouncing", kThemeDynamics, "Theme/Dynamics/Type", 0, 1016, 1),
        BUTTON("DynamicsBouncingLeavesTumbling", kThemeDynamics, "Theme/Dynamics/Type", 0, 1013, 0)),
    [](const auto& info) { return std::string(info.param.name); });

#undef TRACKBAR
#undef BUTTON

class ShadowsUnavailable : public ThemeDialog, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ShadowsUnavailable, TurnsTheSettingOffAndGreysTheCheckBox) {
    Theme& theme = make(GetParam());
    // The flag has to be up before the init message, and the setting starts at 1, so the 0 found
    // afterwards can only have been written while the dialog opened.
    scene().playback.shadowsUnavailable = true;
    set("Renderer/Shadows", 1);
    send(theme, kWmInitDialog);
    EXPECT_EQ(get("Renderer/Shadows"), 0);
    EXPECT_FALSE(dialog.control(kShadowsCheckBox).enabled);
    EXPECT_FALSE(dialog.control(kShadowsCheckBox).checked);
}

INSTANTIATE_TEST_SUITE_P(MovieAndLogo, ShadowsUnavailable, ::testing::Values(kThemeMovie, kThemeLogo));

// ---- the Movie camera list ----

struct CameraListCase {
    const char* name;
    std::vector<std::string> cameras;
    // A camera index counted from 0, with -1 standing for a random camera.
    int32_t setting;
    std::vector<std::string> items;
    // A position in the list, not a camera index. Where "Random" takes position 0 each camera sits
    // one lower, so setting 1 selects position 2. A value of -1 means nothing is selected, as with
    // setting 0 and an empty list.
    int32_t selection;
};

class MovieCameraList : public ThemeDialog, public ::testing::WithParamInterface<CameraListCase> {};

TEST_P(MovieCameraList, ListsTheCamerasAndSelectsTheSetting) {
    const CameraListCase& c = GetParam();
    test::RenderScene s;
    // addCamera returns the index of the new camera in the scene, which is used here to give it
    // its name.
    for (const std::string& name : c.cameras)
        scene().cameras[s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)))]->name = name;
    s.finish();
    Theme& theme = make(kThemeMovie);
    set("Theme/Movie/Camera", c.setting);
    EXPECT_EQ(send(theme, kWmInitDialog), 1);
    EXPECT_EQ(dialog.control(Theme_Movie::kCameraList).items, c.items);
    EXPECT_EQ(dialog.control(Theme_Movie::kCameraList).selection, c.selection);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieCameraList,
    ::testing::Values(
        CameraListCase{"ThreeCamerasSecond", {"Front", "Side", "Top"}, 1, {"Random", "Front", "Side", "Top"}, 2},
        CameraListCase{"ThreeCamerasRandom", {"Front", "Side", "Top"}, -1, {"Random", "Front", "Side", "Top"}, 0},
        CameraListCase{"TwoCamerasNameless", {"", "Side"}, 0, {"Random", "", "Side"}, 1},
        // One camera: no "Random", and the stored index itself is selected.
        CameraListCase{"OneCamera", {"Only"}, 0, {"Only"}, 0},
        CameraListCase{"OneCameraStoredRandom", {"Only"}, -1, {"Only"}, -1},
        CameraListCase{"NoCamera", {}, 0, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The reverse of the mapping above: with three cameras, item 3 becomes setting 2 and item 0
// becomes -1. With a single camera there is no "Random" entry, so item 0 is camera 0. A negative
// current means that the camera is picked at random and cannot be predicted.
struct CameraChoiceCase {
    const char* name;
    size_t cameras;
    int32_t item;
    int32_t setting;
    int32_t current;  // camera index after the theme's update
};

class MovieCameraChoice : public ThemeDialog, public ::testing::WithParamInterface<CameraChoiceCase> {};

TEST_P(MovieCameraChoice, SelectionBecomesTheSettingAndSwitchesCamera) {
    const CameraChoiceCase& c = GetParam();
    test::RenderScene s;
    for (size_t i = 0; i < c.cameras; ++i) s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
    s.finish();
    Theme& theme = make(kThemeMovie);
    set("Theme/Movie/Camera", 0);
    send(theme, kWmInitDialog);
    // Setting the selection on the model sends no message; the procedure learns of it from the
    // command below.
    dialog.control(Theme_Movie::kCameraList).selection = c.item;
    // No scene here has a camera 42, so the value survives only if the theme's update does not
    // run.
    scene().currentCamera = 42;
    EXPECT_EQ(command(theme, Theme_Movie::kCameraList, kCbnSelChange), 1);
    EXPECT_EQ(get("Theme/Movie/Camera"), c.setting);
    if (c.current >= 0) {
        EXPECT_EQ(scene().currentCamera, c.current) << "update switched the camera";
    } else {
        // The random pick can be any camera, so the test asks only that 42 has given way to an
        // index below the camera count.
        EXPECT_LT(scene().currentCamera, int32_t(c.cameras)) << "update picked a random camera";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieCameraChoice,
                         ::testing::Values(CameraChoiceCase{"RandomItem", 3, 0, -1, -1},
                                           CameraChoiceCase{"FirstCamera", 3, 1, 0, 0},
                                           CameraChoiceCase{"ThirdCamera", 3, 3, 2, 2},
                                           CameraChoiceCase{"OneCamera", 1, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeDialog, MovieListIgnoresOtherNotifications) {
    test::RenderScene s;
    for (int i = 0; i < 3; ++i) s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
    s.finish();
    Theme& theme = make(kThemeMovie);
    set("Theme/Movie/Camera", 1);
    send(theme, kWmInitDialog);
    // Position 3 would be stored as camera 2, so a procedure that acted on this notification would
    // change the setting from 1.
    dialog.control(Theme_Movie::kCameraList).selection = 3;
    scene().currentCamera = 42;
    // The result is still 1: the procedure claims the command even when it does nothing with the
    // notification.
    EXPECT_EQ(command(theme, Theme_Movie::kCameraList, 3 /* CBN_SETFOCUS */), 1);
    EXPECT_EQ(get("Theme/Movie/Camera"), 1);
    EXPECT_EQ(scene().currentCamera, 42) << "no update without a selection change";
}

// ---- what a change writes ----

struct ChangeCase {
    const char* name;
    uint32_t theme;
    int control;
    // The user's action on the control model, then the message it sends.
    std::function<void(DialogModel::Control&)> act;
    uint32_t message;
    // Used only when the message is kWmCommand; for a slider message wParam is 0.
    uint32_t notification;
    const char* path;
    // When before equals after, the case checks that the message leaves the setting alone.
    int32_t before;
    int32_t after;
};

// The position is captured by value because the returned function is stored in a test case and
// called long after this one has returned.
std::function<void(DialogModel::Control&)> moveTo(int32_t position) {
    return [position](DialogModel::Control& c) { c.position = position; };
}
std::function<void(DialogModel::Control&)> tick(bool checked) {
    return [checked](DialogModel::Control& c) { c.checked = checked; };
}

class ThemeDialogChange : public ThemeDialog, public ::testing::WithParamInterface<ChangeCase> {};

// The user's action must follow the init message, which loads the control from the setting and
// would undo it. For LogoRotation, 500 is stored, the dialog opens showing 500, the slider moves
// to 730, and the scroll message then writes 730.
TEST_P(ThemeDialogChange, WritesTheSetting) {
    const ChangeCase& c = GetParam();
    Theme& theme = make(c.theme);
    set(c.path, c.before);
    send(theme, kWmInitDialog);
    c.act(dialog.control(c.control));
    const uintptr_t wParam = c.message == kWmCommand ? makeCommandParam(uint32_t(c.control), c.notification) : 0;
    EXPECT_EQ(send(theme, c.message, wParam), 1);
    EXPECT_EQ(get(c.path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeDialogChange,
    ::testing::Values(
        ChangeCase{"LogoRotation", kThemeLogo, 1009, moveTo(730), kWmHScroll, 0, "Theme/Logo/Rotation", 500, 730},
        ChangeCase{"LogoSpeed", kThemeLogo, 1008, moveTo(0), kWmHScroll, 0, "Theme/Logo/Speed", 500, 0},
        ChangeCase{"LogoSize", kThemeLogo, 1007, moveTo(1000), kWmHScroll, 0, "Theme/Logo/Size", 500, 1000},
        ChangeCase{"LogoShadowsTicked", kThemeLogo, 1044, tick(true), kWmCommand, kBnClicked, "Renderer/Shadows",
                   0, 1},
        ChangeCase{"LogoShadowsCleared", kThemeLogo, 1044, tick(false), kWmCommand, kBnClicked,
                   "Renderer/Shadows", 1, 0},
        ChangeCase{"LogoShadowsOtherNotification", kThemeLogo, 1044, tick(true), kWmCommand, 5,
                   "Renderer/Shadows", 0, 0},
        ChangeCase{"MovieShadowsTicked", kThemeMovie, 1044, tick(true), kWmCommand, kBnClicked,
                   "Renderer/Shadows", 0, 1},
        ChangeCase{"MovieShadowsCleared", kThemeMovie, 1044, tick(false), kWmCommand, kBnClicked,
                   "Renderer/Shadows", 1, 0},
        ChangeCase{"DynamicsObjects", kThemeDynamics, 1017, moveTo(250), kWmHScroll, 0, "Theme/Dynamics/Objects",
                   500, 250},
        ChangeCase{"DynamicsSpeed", kThemeDynamics, 1008, moveTo(1), kWmHScroll, 0, "Theme/Dynamics/Speed", 500, 1},
        ChangeCase{"DynamicsSize", kThemeDynamics, 1007, moveTo(640), kWmHScroll, 0, "Theme/Dynamics/Size", 0, 640},
        ChangeCase{"DynamicsBouncingChosen", kThemeDynamics, 1016, tick(true), kWmCommand, kBnClicked,
                   "Theme/Dynamics/Type", 1, 0},
        ChangeCase{"DynamicsTumblingChosen", kThemeDynamics, 1013, tick(true), kWmCommand, kBnClicked,
                   "Theme/Dynamics/Type", 0, 1},
        // A radio button that reports no tick changes nothing.
        ChangeCase{"DynamicsUntickedButton", kThemeDynamics, 1016, tick(false), kWmCommand, kBnClicked,
                   "Theme/Dynamics/Type", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One message that names no slider must store all three positions. The positions differ, so a
// slider stored under another's setting would show.
TEST_F(ThemeDialog, TrackbarMessageWritesAllThreeSliders) {
    Theme& theme = make(kThemeLogo);
    send(theme, kWmInitDialog);
    dialog.control(1009).position = 11;
    dialog.control(1008).position = 22;
    dialog.control(1007).position = 33;
    send(theme, kWmHScroll);
    EXPECT_EQ(get("Theme/Logo/Rotation"), 11);
    EXPECT_EQ(get("Theme/Logo/Speed"), 22);
    EXPECT_EQ(get("Theme/Logo/Size"), 33);
}

// ---- results and restarts ----

struct ResultCase {
    uint32_t theme;
    uint32_t message;
    int result;
};

class ThemeDialogResult : public ThemeDialog, public ::testing::WithParamInterface<ResultCase> {};

// Commands are sent with wParam 0, so they name none of the theme's controls and must be claimed
// all the same. In the table below, Movie is the one theme that leaves the scroll message
// unclaimed.
TEST_P(ThemeDialogResult, ClaimsOnlyItsOwnMessages) {
    Theme& theme = make(GetParam().theme);
    EXPECT_EQ(send(theme, GetParam().message), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeDialogResult,
    ::testing::Values(ResultCase{kThemeLogo, kWmInitDialog, 1}, ResultCase{kThemeLogo, kWmCommand, 1},
                      ResultCase{kThemeLogo, kWmHScroll, 1}, ResultCase{kThemeLogo, kWmMouseMove, 0},
                      ResultCase{kThemeMovie, kWmInitDialog, 1}, ResultCase{kThemeMovie, kWmCommand, 1},
                      ResultCase{kThemeMovie, kWmHScroll, 0}, ResultCase{kThemeMovie, kWmMouseMove, 0},
                      ResultCase{kThemeDynamics, kWmInitDialog, 1}, ResultCase{kThemeDynamics, kWmCommand, 1},
                      ResultCase{kThemeDynamics, kWmHScroll, 1}, ResultCase{kThemeDynamics, kWmMouseMove, 0}));

// Counts lines equal to the whole text; a longer line that merely contains it does not count.
size_t countLines(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count(lines.begin(), lines.end(), text));
}

// A rebuild is recognised by the line that update() logs. If that wording changes, the check for 0
// would still pass, but the check for 1 fails and gives it away.
TEST_F(ThemeDialog, DynamicsSlidersRebuildButItsModeButtonsDoNot) {
    Theme& theme = make(kThemeDynamics);
    send(theme, kWmInitDialog);
    // Capturing starts after the init message, so nothing logged while the dialog opens is
    // counted.
    test::LogCapture log;
    dialog.control(Theme_Dynamics::kBouncingRadio).checked = true;
    command(theme, Theme_Dynamics::kBouncingRadio, kBnClicked);
    EXPECT_EQ(countLines(log.lines(), "Theme_Dynamics::update()"), 0u);
    send(theme, kWmHScroll);
    // The capture runs on from the button click, so a total of 1 belongs to the scroll message
    // alone.
    EXPECT_EQ(countLines(log.lines(), "Theme_Dynamics::update()"), 1u);
}

TEST_F(ThemeDialog, ProceduresLeaveTheControlsAloneWithoutADialogSeam) {
    // With no seam installed the procedures have no controls to read or write, yet they must still
    // claim their messages.
    installDialogSeam(nullptr);
    for (uint32_t selector : {kThemeMovie, kThemeLogo}) {
        Theme& theme = make(selector);
        set("Renderer/Shadows", 1);
        EXPECT_EQ(send(theme, kWmInitDialog), 1);
        EXPECT_EQ(command(theme, 1044, kBnClicked), 1);
        // The setting stays at 1 after the click, so a check box that cannot be read is not taken
        // for a cleared one.
        EXPECT_EQ(get("Renderer/Shadows"), 1);
    }
    // The fixture's model is put back before the test ends. It holds no control 1044, which shows
    // that neither theme reached it in the meantime.
    installDialogSeam(&dialog);
    EXPECT_FALSE(dialog.has(1044));
}

} // namespace
} // namespace vantolux
