// Which of XRandR's and Xinerama's monitor lists the X11 saver covers.
#include <gtest/gtest.h>

#include "platforms/x11/MonitorChoice.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

const DisplayModeSettings kScreen{3840, 1080, 24, 60};
const MonitorRect kLeft{0, 0, 1920, 1080};
const MonitorRect kRight{1920, 0, 1920, 1080};

struct ChoiceCase {
    const char* name;
    std::vector<MonitorRect> randr;
    std::vector<MonitorRect> xinerama;
    std::vector<MonitorRect> chosen;
};

class MonitorChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MonitorChoice, PicksTheListThatKnowsWhereTheMonitorsAre) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(chooseMonitors(c.randr, c.xinerama, kScreen), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MonitorChoice,
    ::testing::Values(
        ChoiceCase{"RandRWithSeveral", {kRight, kLeft}, {kLeft}, {kRight, kLeft}},
        ChoiceCase{"XineramaJoinsScreens", {kLeft}, {kLeft, kRight}, {kLeft, kRight}},
        // The left output switched off: the right one stays where it is.
        ChoiceCase{"LoneMonitorOffTheCorner", {kRight}, {}, {kRight}},
        ChoiceCase{"LoneXineramaScreenOffTheCorner", {}, {kRight}, {kRight}},
        ChoiceCase{"NothingNamed", {}, {}, {{0, 0, 3840, 1080}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole-screen mode on two monitors would leave one of them dark for good.
TEST(WholeScreenModeRule, RefusesOnSeveralMonitorsAndSaysSoOnce) {
    test::LogCapture log;
    WholeScreenModeRule rule;
    EXPECT_TRUE(rule.allows(1));
    EXPECT_TRUE(rule.allows(0));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(rule.allows(2));
    EXPECT_FALSE(rule.allows(3));
    EXPECT_EQ(log.lines(), std::vector<std::string>{WholeScreenModeRule::kRefusal});
}

} // namespace
} // namespace vantolux
