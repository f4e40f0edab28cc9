// The display-mode list: which modes it keeps and how they are named, the
// Resolution list and the four Display settings, and the configured mode.
#include <gtest/gtest.h>

#include "platforms/headless/FixedDisplayModes.h"
#include "settings/SettingsNode.h"
#include "shell/DisplayMode.h"
#include "support/DialogModel.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

constexpr int kCombo = 1006;

struct NameCase {
    DisplayModeSettings mode;
    const char* name;
};

class DisplayModeNames : public ::testing::TestWithParam<NameCase> {};

// A refresh rate of 0 means that none is known, and the name then ends after the colour depth.
TEST_P(DisplayModeNames, WidthHeightDepthAndRateWhenThereIsOne) {
    EXPECT_EQ(displayModeName(GetParam().mode), GetParam().name);
}

// The last case uses the largest 32-bit unsigned value in all four fields: a name built through
// signed numbers would show -1 instead.
INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeNames,
                         ::testing::Values(NameCase{{1024, 768, 32, 75}, "1024x768 32 Bit Colour 75hz"},
                                           NameCase{{1024, 768, 16, 0}, "1024x768 16 Bit Colour"},
                                           NameCase{{4294967295u, 4294967295u, 4294967295u, 4294967295u},
                                                    "4294967295x4294967295 4294967295 Bit Colour 4294967295hz"}));

TEST(DisplayModeList, KeepsOnly16To32BitModesInOrderWithDuplicates) {
    // Depths 8, 15 and 4 fall out and 16, 24, 24 and 32 remain, which makes four of the seven. The
    // depth of 15 sits just below the lower bound. The last argument is the display's current
    // mode, which is not part of the list.
    FixedDisplayModes display({{640, 480, 8, 60},
                               {640, 480, 16, 60},
                               {800, 600, 24, 0},
                               {800, 600, 15, 60},
                               {800, 600, 24, 0},
                               {1024, 768, 32, 85},
                               {1024, 768, 4, 60}},
                              {800, 600, 8, 0});
    const std::vector<DisplayMode> modes = enumerateDisplayModes(display);
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0].name, "640x480 16 Bit Colour 60hz");
    EXPECT_EQ(modes[1].name, "800x600 24 Bit Colour");
    // Equal modes are not merged; both 800x600 entries stay, each at its own place.
    EXPECT_EQ(modes[2].name, modes[1].name);
    EXPECT_EQ(modes[3].width, 1024u);
    EXPECT_EQ(modes[3].height, 768u);
    EXPECT_EQ(modes[3].bitDepth, 32u);
    EXPECT_EQ(modes[3].refreshRate, 85u);

    // The current mode is named the same way, with no depth filter.
    const DisplayMode current = currentDisplayMode(display);
    EXPECT_EQ(current.name, "800x600 8 Bit Colour");
    EXPECT_EQ(current.bitDepth, 8u);
}

TEST(DisplayModeList, EmptyDisplayGivesEmptyList) {
    FixedDisplayModes display({}, {640, 480, 32, 0});
    // The current mode is valid here, yet it is not added to the list in place of the missing
    // ones.
    EXPECT_TRUE(enumerateDisplayModes(display).empty());
}

// Row 0 of the combo box is Desktop, so row n stands for modes[n - 1]. The tests below give rows,
// not positions in the vector.
class ResolutionList : public ::testing::Test {
protected:
    void setDisplay(int32_t width, int32_t height, int32_t depth, int32_t rate) {
        writeSetting(settings, "Display/Width", width);
        writeSetting(settings, "Display/Height", height);
        writeSetting(settings, "Display/BitDepth", depth);
        writeSetting(settings, "Display/RefreshRate", rate);
    }
    int32_t setting(const char* path) { return readSetting(settings, path); }
    // Fills a fresh combo box and returns its selection.
    int32_t fill() {
        // Clears what an earlier fill left, so that a test can fill twice and the old items or
        // selection cannot pass for new ones.
        dialogs.control(kCombo) = {};
        fillResolutionList(modes, settings, dialogs, test::DialogModel::kHandle, kCombo);
        return dialogs.control(kCombo).selection;
    }

    // The second and fourth modes are equal on purpose: they make rows 2 and 4 both match one
    // configured mode.
    std::vector<DisplayMode> modes{makeDisplayMode({640, 480, 16, 60}), makeDisplayMode({800, 600, 32, 0}),
                                   makeDisplayMode({1024, 768, 32, 75}), makeDisplayMode({800, 600, 32, 0})};
    SettingsNode settings;
    test::DialogModel dialogs;
};

TEST_F(ResolutionList, DesktopFirstThenEveryModeName) {
    // Four zeros are how the settings say Desktop, the same values that picking row 0 writes.
    setDisplay(0, 0, 0, 0);
    EXPECT_EQ(fill(), 0);
    const std::vector<std::string> expected{"Desktop", "640x480 16 Bit Colour 60hz", "800x600 32 Bit Colour",
                                            "1024x768 32 Bit Colour 75hz", "800x600 32 Bit Colour"};
    EXPECT_EQ(dialogs.control(kCombo).items, expected);
    EXPECT_FALSE(dialogs.sawForeignHandle());
}

TEST_F(ResolutionList, SelectsTheMatchingModeTheLastOfDuplicates) {
    setDisplay(1024, 768, 32, 75);
    EXPECT_EQ(fill(), 3);
    // Rows 2 and 4 both match, and the later one is selected.
    setDisplay(800, 600, 32, 0);
    EXPECT_EQ(fill(), 4);
}

TEST_F(ResolutionList, ModeNotOfferedSelectsNothing) {
    // Differs from the offered 1024x768 mode in the rate alone, 60 against 75, so a match needs
    // the rate too. Nothing falls back to Desktop; the selection stays at -1.
    setDisplay(1024, 768, 32, 60);
    EXPECT_EQ(fill(), -1);
}

TEST_F(ResolutionList, PickingAModeWritesItsFourSettings) {
    // Row 3 is modes[2], because Desktop takes row 0.
    selectResolution(modes, settings, 3);
    EXPECT_EQ(setting("Display/Width"), 1024);
    EXPECT_EQ(setting("Display/Height"), 768);
    EXPECT_EQ(setting("Display/BitDepth"), 32);
    EXPECT_EQ(setting("Display/RefreshRate"), 75);
    // A mode without a rate stores 0.
    selectResolution(modes, settings, 2);
    // The first pick left 75 here, so the 0 must really be written and not skipped as an absent
    // rate.
    EXPECT_EQ(setting("Display/RefreshRate"), 0);
    EXPECT_EQ(setting("Display/Width"), 800);
}

TEST_F(ResolutionList, PickingDesktopZeroesAllFourAsIntegers) {
    setDisplay(1024, 768, 32, 75);
    // Leaves a string where a number belongs, so the kind check below shows that picking Desktop
    // replaces the type as well as the value.
    settings.path("Display/BitDepth").setString("stale");
    selectResolution(modes, settings, 0);
    for (const char* path : {"Display/Width", "Display/Height", "Display/BitDepth", "Display/RefreshRate"}) {
        EXPECT_EQ(settings.path(path).kind(), SettingsNode::kInteger) << path;
        EXPECT_EQ(settings.path(path).integer(), 0) << path;
    }
}

TEST_F(ResolutionList, IndexOutsideTheListChangesNothing) {
    setDisplay(640, 480, 16, 60);
    // Rows 0 to 4 are valid for four modes, so 5 is the first one past the end. The -1 is what a
    // combo box without a selection reports, so it can arrive in ordinary use.
    for (int32_t index : {-1, 5, 1000}) selectResolution(modes, settings, index);
    EXPECT_EQ(setting("Display/Width"), 640);
    EXPECT_EQ(setting("Display/RefreshRate"), 60);
}

// The display offers two modes and starts in a third, 1280x1024, so the current width tells
// whether a mode was applied or restored. The settings start out empty.
class ConfiguredMode : public ::testing::Test {
protected:
    FixedDisplayModes display{{{640, 480, 32, 60}, {1024, 768, 32, 75}}, {1280, 1024, 32, 60}};
    SettingsNode settings;
    test::LogCapture log;
};

TEST_F(ConfiguredMode, WidthZeroLeavesTheDisplayAlone) {
    // No setting has been written, so the width reads as 0. That ends the work before the mode is
    // even tested, and nothing is logged.
    applyConfiguredDisplayMode(display, settings);
    EXPECT_EQ(display.tests(), 0u);
    EXPECT_TRUE(display.applied().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConfiguredMode, AcceptedModeIsLoggedTestedAndApplied) {
    writeSetting(settings, "Display/Width", 1024);
    writeSetting(settings, "Display/Height", 768);
    writeSetting(settings, "Display/BitDepth", 32);
    writeSetting(settings, "Display/RefreshRate", 75);
    applyConfiguredDisplayMode(display, settings);
    // Testing and applying are counted apart: the display is asked once whether it takes the mode,
    // and the change follows once.
    EXPECT_EQ(display.tests(), 1u);
    ASSERT_EQ(display.applied().size(), 1u);
    EXPECT_EQ(display.applied()[0], (DisplayModeSettings{1024, 768, 32, 75}));
    EXPECT_EQ(currentDisplayMode(display).width, 1024u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Changing display mode to 1024x768x32 at 75Hz"});

    // Brings back the mode from before the change, which is why the width is 1280 again.
    restoreDisplayMode(display);
    EXPECT_EQ(display.restores(), 1u);
    EXPECT_EQ(currentDisplayMode(display).width, 1280u);
}

TEST_F(ConfiguredMode, RefusedModeIsNotApplied) {
    // This size is not among the modes the display offers. The test call still happens, and its
    // refusal is what keeps the mode from being applied.
    writeSetting(settings, "Display/Width", 1600);
    writeSetting(settings, "Display/Height", 1200);
    applyConfiguredDisplayMode(display, settings);
    EXPECT_EQ(display.tests(), 1u);
    EXPECT_TRUE(display.applied().empty());
    EXPECT_EQ(currentDisplayMode(display).width, 1280u);
}

} // namespace
} // namespace vantolux
