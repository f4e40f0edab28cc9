// The Dynamics theme under a frame cap: every world step is followed by its
// settling, so the scene plays alike at any cap, and at the default cap a
// frame is exactly one step and one settling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "settings/FrameRateSetting.h"
#include "settings/SettingsNode.h"
#include "support/DynamicsStage.h"
#include "themes/Random.h"

namespace vantolux {
namespace {

using test::DynamicsStage;

constexpr int32_t kTumbling = Theme_Dynamics::kTumbling;
constexpr int32_t kBouncing = Theme_Dynamics::kBouncing;

// Everything ODE keeps of a body, as the exact bits of its numbers, and which
// model it shows.
struct BodyState {
    int32_t geometry = -1;
    std::vector<dReal> numbers;
    bool operator==(const BodyState&) const = default;
};

std::vector<BodyState> bodyStates(const Theme_Dynamics& theme) {
    std::vector<BodyState> states;
    for (const PhysicsBody& body : theme.bodies()) {
        BodyState state;
        state.geometry = body.model ? body.model->geometry : -1;
        if (body.body) {
            const auto add = [&](const dReal* values, int count) {
                state.numbers.insert(state.numbers.end(), values, values + count);
            };
            add(dBodyGetPosition(body.body), 3);
            add(dBodyGetRotation(body.body), 12);
            add(dBodyGetLinearVel(body.body), 3);
            add(dBodyGetAngularVel(body.body), 3);
        }
        states.push_back(state);
    }
    return states;
}

// Runs a scene of two box models for `frames` frames at the given cap: with
// the theme's own frame loop, or (`reference`) as one world step and one
// settling of every body per frame. The clock stays at 0, where drawing a
// body chooses nothing at random, so both runs make the same random choices.
std::vector<BodyState> play(int32_t type, int frames, bool reference, const RandomGenerator& random) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    stage.addBoxModel(0.4f);
    writeSetting(settingsRoot(), kMaxFpsSetting, 60);
    threadRandom() = random;
    Theme_Dynamics& theme = stage.start({300, 700, 300, type});
    for (int frame = 0; frame < frames; ++frame)
        if (reference)
            theme.simulate();
        else
            theme.frame();
    return bodyStates(theme);
}

TEST(DynamicsCap, AtTheDefaultCapAFrameIsOneStepAndOneSettling) {
    for (int32_t type : {kTumbling, kBouncing}) {
        SCOPED_TRACE(type == kTumbling ? "tumbling" : "bouncing");
        const RandomGenerator start = threadRandom();
        const std::vector<BodyState> framed = play(type, 120, false, start);
        const std::vector<BodyState> stepped = play(type, 120, true, start);
        ASSERT_FALSE(framed.empty());
        EXPECT_TRUE(framed == stepped) << "bit for bit the same bodies";
    }
}

// One spinning cube in the middle of a bouncing view, moving too slowly to
// reach a wall: only the spin loss of the settling changes its spin.
Vec3 spinAfterOneSecond(int32_t cap) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    writeSetting(settingsRoot(), kMaxFpsSetting, cap);
    Theme_Dynamics& theme = stage.start({0, 0, 0, kBouncing});
    if (theme.bodies().size() != 1) {
        ADD_FAILURE() << theme.bodies().size() << " bodies, not one";
        return Vec3(0.0f);
    }
    PhysicsBody& body = theme.body(0);
    const dReal* p = dBodyGetPosition(body.body);
    dBodySetPosition(body.body, 0, p[1], 0);
    dBodySetAngularVel(body.body, 3, -2, 1);
    for (int32_t frame = 0; frame < cap; ++frame) {
        stage.clock().advance(1000 / uint32_t(cap));
        theme.frame();
    }
    const dReal* w = dBodyGetAngularVel(body.body);
    return Vec3{float(w[0]), float(w[1]), float(w[2])};
}

TEST(DynamicsCap, ALowerCapLosesAsMuchSpinPerSecond) {
    const Vec3 atSixty = spinAfterOneSecond(60);
    // Sixty settlings in the second, each keeping 0.995 of the spin.
    EXPECT_NEAR(atSixty.x, 3.0f * std::pow(0.995f, 60.0f), 1e-3f);
    for (int32_t cap : {30, 20}) {
        SCOPED_TRACE(cap);
        const Vec3 atCap = spinAfterOneSecond(cap);
        EXPECT_NEAR(atCap.x, atSixty.x, 1e-4f);
        EXPECT_NEAR(atCap.y, atSixty.y, 1e-4f);
        EXPECT_NEAR(atCap.z, atSixty.z, 1e-4f);
    }
}

} // namespace
} // namespace vantolux
