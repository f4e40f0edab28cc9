// The X11 host's frame timer: one tick per refresh, a late tick starts a new
// beat a period later, and the period follows the display's rate.
#include <gtest/gtest.h>

#include <vector>

#include "platforms/x11/FrameBeat.h"

namespace vantolux {
namespace {

using namespace std::chrono_literals;
using Clock = FrameBeat::Clock;

const Clock::time_point kStart = Clock::time_point(100s);

struct BeatCase {
    const char* name;
    std::vector<Clock::duration> ticks;  // after the start, in order
    std::vector<bool> due;
    Clock::duration next;                // after the last tick, from the start
};

class FrameBeatTicks : public ::testing::TestWithParam<BeatCase> {};

TEST_P(FrameBeatTicks, DueTicksAndTheNextOne) {
    const BeatCase& c = GetParam();
    FrameBeat beat(50);  // 20 ms
    beat.restart(kStart);
    std::vector<bool> due;
    for (Clock::duration at : c.ticks) due.push_back(beat.tick(kStart + at));
    EXPECT_EQ(due, c.due);
    EXPECT_EQ(beat.next() - kStart, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Beats, FrameBeatTicks,
    ::testing::Values(
        BeatCase{"OnTime", {0ms, 20ms, 40ms}, {true, true, true}, 60ms},
        BeatCase{"EarlyTickWaits", {0ms, 15ms, 20ms}, {true, false, true}, 40ms},
        // A little late keeps the beat: the next one is still on its grid.
        BeatCase{"SlightlyLateKeepsTheBeat", {0ms, 27ms}, {true, true}, 40ms},
        // A whole period late: the next frame is a period away, not due at once.
        BeatCase{"LateStartsANewBeat", {0ms, 75ms, 76ms}, {true, true, false}, 95ms},
        BeatCase{"ExactlyAPeriodLate", {0ms, 40ms, 41ms}, {true, true, false}, 60ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBeat, PeriodFollowsTheRefreshRate) {
    const struct {
        uint32_t rate;
        Clock::duration period;
    } cases[]{{60, 16666us}, {75, 13333us}, {144, 6944us}, {10, 100ms}, {500, 2ms},
              // None named, or none believable: 60 Hz.
              {0, 16666us}, {9, 16666us}, {501, 16666us}};
    FrameBeat beat(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        beat.setRefreshRate(c.rate);
        EXPECT_EQ(beat.period(), c.period);
    }
}

TEST(FrameBeat, ANewRateSetsTheStepAfterTheNextTick) {
    FrameBeat beat(50);
    beat.restart(kStart);
    ASSERT_TRUE(beat.tick(kStart));
    EXPECT_EQ(beat.next(), kStart + 20ms);
    beat.setRefreshRate(100);
    EXPECT_EQ(beat.next(), kStart + 20ms);
    ASSERT_TRUE(beat.tick(kStart + 20ms));
    EXPECT_EQ(beat.next(), kStart + 30ms);
}

} // namespace
} // namespace vantolux
