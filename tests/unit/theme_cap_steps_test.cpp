// The fixed theme steps a displayed frame stands for at the frame cap.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "settings/FrameRateSetting.h"
#include "settings/SettingsNode.h"
#include "themes/CapSteps.h"

namespace vantolux {
namespace {

struct StepCase {
    const char* name;
    int32_t maxFps;
    std::vector<uint32_t> firstFrames;
};

class CapStepsRule : public ::testing::TestWithParam<StepCase> {};

TEST_P(CapStepsRule, StepsPerFrameAndSixtyASecond) {
    const StepCase& c = GetParam();
    SettingsNode root;
    writeSetting(root, kMaxFpsSetting, c.maxFps);
    CapSteps steps;
    steps.start(root);
    std::vector<uint32_t> first;
    for (size_t i = 0; i < c.firstFrames.size(); ++i) first.push_back(steps.next());
    EXPECT_EQ(first, c.firstFrames);
    // A second of frames at the cap is sixty steps, whatever the cap.
    if (c.maxFps > 0 && c.maxFps <= 60) {
        steps.start(root);
        uint32_t total = 0;
        for (int32_t frame = 0; frame < c.maxFps; ++frame) total += steps.next();
        EXPECT_EQ(total, 60u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caps, CapStepsRule,
    ::testing::Values(StepCase{"Sixty", 60, {1, 1, 1}}, StepCase{"Thirty", 30, {2, 2, 2}},
                      StepCase{"TwentyFive", 25, {2, 2, 3, 2, 3}}, StepCase{"One", 1, {60, 60}},
                      // Faster than sixty, or the display's own pace: one a frame, as ever.
                      StepCase{"HundredTwenty", 120, {1, 1, 1}}, StepCase{"DisplayPace", 0, {1, 1, 1}},
                      StepCase{"Negative", -5, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapSteps, OneAFrameBeforeItStarts) {
    CapSteps steps;
    EXPECT_EQ(steps.next(), 1u);
    EXPECT_EQ(steps.next(), 1u);
}

} // namespace
} // namespace vantolux
