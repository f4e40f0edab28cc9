// The Linux screen saver's arguments: the Windows switches, XScreenSaver's
// conventions, --set, and X events as the messages the shell takes.
#include <gtest/gtest.h>

#include <X11/X.h>

#include <string>
#include <vector>

#include "platforms/linux-desktop/SaverArguments.h"
#include "platforms/x11/X11EventMessages.h"
#include "base/WindowsMessages.h"

namespace vantolux {
namespace {

// 481 in decimal, a value that no row passes as an argument or environment text, so an expected
// kRoot shows that the window came from the parser's third parameter.
constexpr uintptr_t kRoot = 0x1e1;

// One row of the table: the name, the two inputs, then the fields the parser must fill. The name
// ends up in the test's name, so it must be unique and made of letters and digits. The arguments
// leave out the program name.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* environment;  // XSCREENSAVER_WINDOW, or null
    RunMode mode;
    uintptr_t window;
    // Tells apart rows that share RunMode::Preview: `/p 4194307` expects false, while -root,
    // -window-id and the environment expect true.
    bool drawIntoWindow;
    // True just for `-window`, where the window expected is still kRoot.
    bool ownWindow;
};

class SaverArgumentCases : public ::testing::TestWithParam<ArgumentCase> {};

// Every row here must parse without an error and lead to a run, as the first and last checks
// demand. Input that has to be refused belongs in UsageErrorsAreReported, and a lone --set in
// SetAloneStoresAndStops.
TEST_P(SaverArgumentCases, ModeWindowAndHowToDraw) {
    const ArgumentCase& c = GetParam();
    const SaverInvocation invocation = parseSaverArguments(c.arguments, c.environment, kRoot);
    EXPECT_TRUE(invocation.error.empty()) << invocation.error;
    EXPECT_EQ(invocation.commandLine.mode, c.mode);
    EXPECT_EQ(invocation.commandLine.window, c.window);
    EXPECT_EQ(invocation.drawIntoWindow, c.drawIntoWindow);
    EXPECT_EQ(invocation.ownWindow, c.ownWindow);
    EXPECT_FALSE(invocation.onlySet);
}

// The rows fix an order of precedence as well as the spellings. `-window-id 44040199` beats an
// environment of 0x5, and `/s` beats 12345, but `-root` takes its window from the environment when
// there is one. A leading zero does not mean octal: "010" is 10, not 8, and "0777" is 777, not
// 511. Environment text that is no number is passed over without an error, which leaves the same
// result as no arguments at all: Configure with window 0.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SaverArgumentCases,
    ::testing::Values(ArgumentCase{"Nothing", {}, nullptr, RunMode::Configure, 0, false, false},
                      ArgumentCase{"FullScreen", {"/s"}, nullptr, RunMode::FullScreen, kRoot, false, false},
                      ArgumentCase{"Test", {"-T"}, nullptr, RunMode::Test, kRoot, false, false},
                      ArgumentCase{"Preview", {"/p", "4194307"}, nullptr, RunMode::Preview, 4194307, false, false},
                      ArgumentCase{"ConfigureOwned", {"/c:77"}, nullptr, RunMode::Configure, 77, false, false},
                      ArgumentCase{"Password", {"/a"}, nullptr, RunMode::ChangePassword, kRoot, false, false},
                      ArgumentCase{"Root", {"-root"}, nullptr, RunMode::Preview, kRoot, true, false},
                      ArgumentCase{"RootInXScreenSaver", {"-root"}, "0x400003", RunMode::Preview, 0x400003, true,
                                   false},
                      ArgumentCase{"WindowIdHex", {"-window-id", "0x2a00007"}, nullptr, RunMode::Preview,
                                   0x2a00007, true, false},
                      ArgumentCase{"WindowIdDecimal", {"-window-id", "44040199"}, "0x5", RunMode::Preview,
                                   44040199, true, false},
                      ArgumentCase{"WindowIdLeadingZeroIsDecimal", {"-window-id", "010"}, nullptr, RunMode::Preview,
                                   10, true, false},
                      ArgumentCase{"WindowIdUpperHex", {"-window-id", "0X1F"}, nullptr, RunMode::Preview, 0x1f,
                                   true, false},
                      ArgumentCase{"EnvironmentLeadingZeroIsDecimal", {}, "0777", RunMode::Preview, 777, true, false},
                      ArgumentCase{"EnvironmentAlone", {}, "12345", RunMode::Preview, 12345, true, false},
                      ArgumentCase{"SwitchWinsOverEnvironment", {"/s"}, "12345", RunMode::FullScreen, kRoot,
                                   false, false},
                      ArgumentCase{"BadEnvironmentIgnored", {}, "window", RunMode::Configure, 0, false, false},
                      ArgumentCase{"OwnWindow", {"-window"}, nullptr, RunMode::Preview, kRoot, false, true},
                      ArgumentCase{"SetThenRun", {"--set", "A/B=1", "-root"}, nullptr, RunMode::Preview, kRoot,
                                   true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One --set takes several assignments: the second, Debug/Log=-1, has no --set of its own. With no
// switch that starts a run, onlySet becomes true, whereas the SetThenRun row adds -root and
// expects false.
TEST(SaverArguments, SetAloneStoresAndStops) {
    const SaverInvocation invocation =
        parseSaverArguments({"--set", "Theme/Logo/Size=321", "Debug/Log=-1"}, nullptr, kRoot);
    EXPECT_TRUE(invocation.error.empty());
    EXPECT_TRUE(invocation.onlySet);
    // Comparing whole vectors checks the order as well as the values, so the settings must come
    // out as they were given. The -1 shows that a negative value is accepted.
    const std::vector<std::pair<std::string, int32_t>> expected{{"Theme/Logo/Size", 321}, {"Debug/Log", -1}};
    EXPECT_EQ(invocation.settings, expected);
}

// Each row has to leave an error text. 99999999999 is beyond the int32_t limit of 2147483647, and
// 0x1ffffffff needs 33 bits where an X window id has 32. Zero is X's None, so it names no window.
// The rows with a blank or a minus sign matter because the C library's number functions skip
// leading blanks and accept a sign: a parser that handed them the text unchecked would take " 5"
// as 5.
TEST(SaverArguments, UsageErrorsAreReported) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--set"},
                                               {"--set", "A=x"},
                                               {"--set", "A=1.5"},
                                               {"--set", "=5"},
                                               {"--set", "A="},
                                               {"--set", "A=99999999999"},
                                               {"-window-id"},
                                               {"-window-id", "0"},
                                               {"-window-id", "12abc"},
                                               {"-window-id", "-5"},
                                               {"-window-id", "0x1ffffffff"},
                                               {"-window-id", "0x"},
                                               {"-window-id", "0x-5"},
                                               {"-window-id", "0x 5"},
                                               {"-window-id", " 5"},
                                               {"-window-id", "089a"}}) {
        // The last argument identifies the failing row. back() needs at least one element, so a
        // row must not be empty.
        EXPECT_FALSE(parseSaverArguments(arguments, nullptr, kRoot).error.empty()) << arguments.back();
    }
}

// XSCREENSAVER_WINDOW is set to 0x400003 here and still must not turn on drawIntoWindow, though
// the same value alone would select a preview in that window. A window named by a switch is
// different: it contradicts --wallpaper and is an error.
TEST(SaverArguments, WallpaperRunsFullScreenAndWantsNoXWindow) {
    const SaverInvocation wallpaper = parseSaverArguments({"--wallpaper"}, "0x400003", kRoot);
    EXPECT_TRUE(wallpaper.error.empty()) << wallpaper.error;
    EXPECT_TRUE(wallpaper.wallpaper);
    EXPECT_EQ(wallpaper.commandLine.mode, RunMode::FullScreen);
    EXPECT_FALSE(wallpaper.drawIntoWindow);
    // The switches conflict in either order, so one row puts --wallpaper last. The failure text
    // reads the first two arguments, so a row needs at least two.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--wallpaper", "-root"}, {"-window-id", "0x5", "--wallpaper"}, {"--wallpaper", "-window"}})
        EXPECT_FALSE(parseSaverArguments(arguments, nullptr, kRoot).error.empty()) << arguments[0] << arguments[1];
}

// --end may stand alone or beside --wayland or --wallpaper, on either side of it. The result
// carries the end flag together with the mode of a full screen run.
TEST(SaverArguments, EndNamesTheRunItEndsAndTakesNoOtherSwitch) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--end"}, {"--end", "--wayland"}, {"--wallpaper", "--end"}}) {
        const SaverInvocation end = parseSaverArguments(arguments, "0x400003", kRoot);
        EXPECT_TRUE(end.error.empty()) << end.error;
        EXPECT_TRUE(end.end);
        EXPECT_EQ(end.commandLine.mode, RunMode::FullScreen) << "the run it ends";
        EXPECT_FALSE(end.drawIntoWindow) << "XSCREENSAVER_WINDOW has no say";
    }
    // A run switch, a window switch and --set are each refused next to --end, and the last row
    // shows that the order does not matter.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--end", "/s"}, {"--end", "-root"}, {"--end", "--set", "A=1"}, {"-window", "--end"}})
        EXPECT_FALSE(parseSaverArguments(arguments, nullptr, kRoot).error.empty()) << arguments[1];
}

// One row for the choice between Wayland and X11. A null pointer stands for a variable that is not
// set and "" for one set to nothing; the table expects both to count as no display.
struct PlatformCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* xscreensaverWindow;
    const char* waylandDisplay;
    const char* xDisplay;
    bool wayland;
};

class PlatformCases : public ::testing::TestWithParam<PlatformCase> {};

// The choice takes two steps: the parser sees the arguments and the XScreenSaver window, then
// wantsWayland weighs its result against the two display names. A parse error ends the test at
// once, since the choice would then rest on an invocation that was refused.
TEST_P(PlatformCases, WaylandOnlyWhereNoXWindowIsMeant) {
    const PlatformCase& c = GetParam();
    const SaverInvocation invocation = parseSaverArguments(c.arguments, c.xscreensaverWindow, kRoot);
    ASSERT_TRUE(invocation.error.empty()) << invocation.error;
    EXPECT_EQ(wantsWayland(invocation, c.waylandDisplay, c.xDisplay), c.wayland);
}

// With both displays present X11 is chosen, unless --wayland asks otherwise. Meaning an X window,
// by switch or by environment, gives false even where there is no X display, and -root outweighs
// --wayland. --wallpaper gives true even with no Wayland display, so the function answers what is
// wanted, not what is available.
INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformCases,
    ::testing::Values(PlatformCase{"WaylandSessionAlone", {"/s"}, nullptr, "wayland-0", nullptr, true},
                      PlatformCase{"EmptyXDisplay", {"/s"}, nullptr, "wayland-0", "", true},
                      PlatformCase{"XwaylandBesideIt", {"/s"}, nullptr, "wayland-0", ":0", false},
                      PlatformCase{"AskedForBesideX", {"--wayland", "/s"}, nullptr, "wayland-0", ":0", true},
                      PlatformCase{"XOnly", {"/s"}, nullptr, nullptr, ":0", false},
                      PlatformCase{"EmptyWaylandDisplay", {"/s"}, nullptr, "", nullptr, false},
                      PlatformCase{"RootIsX11", {"-root"}, nullptr, "wayland-0", nullptr, false},
                      PlatformCase{"RootWinsOverWayland", {"--wayland", "-root"}, nullptr, "wayland-0", nullptr, false},
                      PlatformCase{"WindowIdIsX11", {"-window-id", "0x5"}, nullptr, "wayland-0", nullptr, false},
                      PlatformCase{"XScreenSaverWindowIsX11", {}, "0x400003", "wayland-0", nullptr, false},
                      PlatformCase{"OwnWindowIsX11", {"-window"}, nullptr, "wayland-0", nullptr, false},
                      PlatformCase{"WallpaperAlways", {"--wallpaper"}, nullptr, nullptr, ":0", true}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

// One X event and the message expected from it. The input is an aggregate, so fields a row leaves
// out are zero: {KeyPress} has no button, position or focus detail.
struct EventCase {
    const char* name;
    X11Input input;
    uint32_t message;
    // The packed position for a mouse move, and 0 in the other rows.
    intptr_t lParam;
};

class X11EventCases : public ::testing::TestWithParam<EventCase> {};

TEST_P(X11EventCases, BecomeTheWindowsMessage) {
    const TranslatedMessage translated = translateX11Input(GetParam().input);
    EXPECT_EQ(translated.message, GetParam().message);
    EXPECT_EQ(translated.lParam, GetParam().lParam);
}

// kWmNull marks events the shell is not to act on: a key release, the wheel (which X reports as
// Button4), an expose, and focus lost to a grab or to a child window. In MotionOutside, x = -1 is
// the word 0xFFFF and y = 70000 stops at 32767, 0x7FFF; wrapping would have given 4464. In
// MotionFarLeft, -40000 stops at -32768, 0x8000, where wrapping would have given 25536, a point
// far to the right.
INSTANTIATE_TEST_SUITE_P(
    Events, X11EventCases,
    ::testing::Values(EventCase{"Key", {KeyPress}, kWmKeyDown, 0},
                      EventCase{"KeyUp", {KeyRelease}, kWmNull, 0},
                      EventCase{"Left", {ButtonPress, Button1}, kWmLButtonDown, 0},
                      EventCase{"Middle", {ButtonPress, Button2}, kWmMButtonDown, 0},
                      EventCase{"Right", {ButtonPress, Button3}, kWmRButtonDown, 0},
                      EventCase{"Wheel", {ButtonPress, Button4}, kWmNull, 0},
                      EventCase{"Motion", {MotionNotify, 0, 300, 200}, kWmMouseMove, makePointParam(300, 200)},
                      // Past the window's edges a coordinate is a signed word, clamped
                      // rather than wrapped, so a drag off the left or top does not jump.
                      EventCase{"MotionOutside", {MotionNotify, 0, -1, 70000}, kWmMouseMove,
                                makePointParam(0xFFFF, 0x7FFF)},
                      EventCase{"MotionFarLeft", {MotionNotify, 0, -40000, 5}, kWmMouseMove,
                                makePointParam(0x8000, 5)},
                      EventCase{"FocusLost", {FocusOut, 0, 0, 0, NotifyNormal, NotifyNonlinear}, kWmActivateApp, 0},
                      EventCase{"FocusToGrab", {FocusOut, 0, 0, 0, NotifyGrab, NotifyNonlinear}, kWmNull, 0},
                      EventCase{"FocusToChild", {FocusOut, 0, 0, 0, NotifyNormal, NotifyInferior}, kWmNull, 0},
                      EventCase{"Expose", {Expose}, kWmNull, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantolux
