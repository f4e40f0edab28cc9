// What the themes stand on: the program's random generator, the clock seam,
// the pausable theme clock and the scene frame the Movie and Logo themes take
// from it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "seams/Clock.h"
#include "platforms/posix/MonotonicClock.h"
#include "support/RenderScene.h"
#include "support/ScriptedClock.h"
#include "support/TestSupport.h"
#include "themes/Random.h"
#include "themes/ThemeClock.h"
#include "themes/Theme_Logo.h"
#include "themes/Theme_Movie.h"

namespace vantolux {
namespace {

// Every value here can be worked by hand from the one before it, so a changed multiplier,
// increment or shift shows at the first draw it affects.
TEST(RandomGenerator, StartsAtOneAndFollowsTheLinearCongruence) {
    RandomGenerator generator;
    EXPECT_EQ(generator.state(), 1u);
    // 1 × 214013 + 2531011 = 2745024, whose bits 16 to 30 are 41.
    EXPECT_EQ(generator.next(), 41u);
    EXPECT_EQ(generator.state(), 2745024u);
    // Here the mask matters: 2745024 × 214013 + 2531011 leaves 3357800067 modulo 2^32, whose upper
    // half is 51235, and dropping its top bit gives 18467.
    EXPECT_EQ(generator.next(), 18467u);
    EXPECT_EQ(generator.next(), 6334u);
}

TEST(RandomGenerator, StateWrapsModulo2To32AndResultsKeepFifteenBits) {
    RandomGenerator generator;
    // The reference runs in 64 bits, where the product stays below 2^50, so the reduction modulo
    // 2^32 is explicit and does not lean on the overflow under test.
    uint64_t state = 1;
    for (int i = 0; i < 100000; ++i) {
        state = (state * 214013u + 2531011u) % (uint64_t(1) << 32);
        const uint32_t value = generator.next();
        // Each state follows from the last, so the first mismatch ends the test; later draws would
        // only repeat it.
        ASSERT_EQ(generator.state(), uint32_t(state)) << "draw " << i;
        ASSERT_EQ(value, uint32_t(state >> 16) & 0x7FFFu) << "draw " << i;
    }
}

TEST(RandomGenerator, EveryThreadRepeatsTheSameSequenceOfItsOwn) {
    // Whatever this thread has drawn already, a new thread starts from 1.
    for (int i = 0; i < 7; ++i) nextRandom();
    // Taken after seven draws, so it differs from the starting state and a reset by the other
    // thread would show too.
    const uint32_t before = threadRandom().state();
    std::vector<uint32_t> drawn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) drawn.push_back(nextRandom());
    });
    // The worker fills the vector without a lock; only after the join may this thread read it.
    worker.join();
    EXPECT_EQ(drawn, (std::vector<uint32_t>{41, 18467, 6334}));
    EXPECT_EQ(threadRandom().state(), before) << "the other thread's draws must not move this thread's sequence";
}

TEST(ClockSeam, TimeStandsStillWithoutAnInstalledClock) {
    // The installed clock is shared by the whole program, so it is kept here and put back at the
    // end for the tests that follow.
    Clock* previous = installedClock();
    installClock(nullptr);
    EXPECT_EQ(clockMilliseconds(), 0u);
    EXPECT_EQ(clockTickCount(), 0u);
    installClock(previous);
}

TEST(ClockSeam, InstalledScriptedClockServesBothCountersAndRestoresThePreviousClock) {
    // Starting at 7 tells a restored outer clock apart from no clock at all, which reads 0.
    ScriptedClock outer(7);
    installClock(&outer);
    {
        test::InstalledScriptedClock clock(1000);
        EXPECT_EQ(clockMilliseconds(), 1000u);
        clock.advance(40);
        EXPECT_EQ(clockMilliseconds(), 1040u);
        EXPECT_EQ(clockTickCount(), 1040u);
    }
    EXPECT_EQ(installedClock(), &outer);
    EXPECT_EQ(clockMilliseconds(), 7u);
    // The outer clock is a local, so it has to be uninstalled before it goes out of scope or the
    // installed pointer would dangle.
    installClock(nullptr);
}

TEST(MonotonicClock, FollowsRealTimeInMilliseconds) {
    MonotonicClock clock;
    const uint32_t first = clock.milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t later = clock.milliseconds();
    // A sleep lasts at least as long as asked; one millisecond is lost to
    // truncation at each reading.
    EXPECT_GE(uint32_t(later - first), 29u);
    // The difference is unsigned: a tick count even 1 ms behind would wrap to 4294967295 and fail,
    // so the bound holds in both directions.
    EXPECT_LE(uint32_t(clock.tickCount() - later), 1000u) << "both counters read the same monotonic time";
}

class ThemeClockTest : public ::testing::Test {
protected:
    // Declared before the theme clock, so scripted time is installed before that clock is built
    // and outlives it. The start of 5000 keeps raw time from passing for an elapsed 0.
    test::InstalledScriptedClock now{5000};
    ThemeClock clock;
};

TEST_F(ThemeClockTest, StartsPausedAtZeroAndCountsFromTheFirstResume) {
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.elapsed(), 0u);
    now.advance(300);
    EXPECT_EQ(clock.elapsed(), 0u) << "a paused clock does not run";
    clock.resume();
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(clock.elapsed(), 0u);
    now.advance(40);
    EXPECT_EQ(clock.elapsed(), 40u);
}

TEST_F(ThemeClockTest, ResumingARunningClockDoesNotRestartIt) {
    clock.resume();
    now.advance(1000);
    clock.resume();
    // A second resume that took a new starting time would give 0 here.
    EXPECT_EQ(clock.elapsed(), 1000u);
}

TEST_F(ThemeClockTest, ElapsedTimeSurvivesTheTimerWrapping) {
    now.set(0xFFFFFF00u);
    clock.resume();
    now.advance(0x200);  // the timer passes 2^32 and starts over
    // The timer now reads 0x100, and 0x100 - 0xFFFFFF00 is 0x200 in unsigned 32-bit arithmetic.
    EXPECT_EQ(clock.elapsed(), 0x200u);
}

// The raw frame is elapsed × framesPerSecond / 1000, then folded into frameCount: 6000 ms at 25 is
// 150, which loops to 50.
struct SceneFrameCase {
    bool pingPong;
    uint32_t framesPerSecond;
    uint32_t frameCount;
    uint32_t elapsed;
    uint32_t frame;
};

class ThemeSceneFrame : public ::testing::TestWithParam<SceneFrameCase> {
protected:
    test::SceneGuard guard;
    test::InstalledScriptedClock now{20000};

    // The frame a theme computes `elapsed` ms after its first frame; the
    // time before that first frame does not count.
    template <class ClockedTheme>
    void expectFrames() {
        const SceneFrameCase& c = GetParam();
        test::RenderScene s;
        s.addCamera(test::perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
        s.finish();
        scene().playback.framesPerSecond = c.framesPerSecond;
        scene().playback.frameCount = c.frameCount;
        scene().playback.pingPong = c.pingPong;
        ClockedTheme theme;
        theme.initialise();
        now.advance(5000);
        // At 25 frames a second the 5000 ms above would be raw frame 125, so a clock started by
        // initialise would give 25 instead of 0.
        EXPECT_EQ(theme.advance(), 0u);
        now.advance(c.elapsed);
        EXPECT_EQ(theme.advance(), c.frame);
    }
};

TEST_P(ThemeSceneFrame, MovieFollowsItsClockWithThePlaybackRules) { expectFrames<Theme_Movie>(); }
TEST_P(ThemeSceneFrame, LogoFollowsItsClockWithThePlaybackRules) { expectFrames<Theme_Logo>(); }

// Ping-pong repeats every 200 frames for 100, showing each end twice: raw frame 150 runs backwards
// to 199 - 150 = 49, and 250 is 50 on the next way forward. A rate of 0 stays on frame 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, ThemeSceneFrame,
    ::testing::Values(SceneFrameCase{false, 25, 100, 6000, 50}, SceneFrameCase{true, 25, 100, 6000, 49},
                      SceneFrameCase{true, 25, 100, 10000, 50}, SceneFrameCase{false, 0, 100, 6000, 0},
                      // Past 2^32 / 30 ms: elapsed × fps in 32 bits would wrap and give 705032.
                      SceneFrameCase{false, 30, 1000000, 200000000, 0}));

} // namespace
} // namespace vantolux
