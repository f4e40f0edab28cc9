// The Dynamics theme's bodies: start positions, box sizes, speed control,
// recycling, the spin limit, the mode's walls and gravity, and the contact
// rules (budget, bottom wall), checked as invariants rather than trajectories.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <set>

#include <ode/ode.h>

#include "settings/SettingsNode.h"
#include "support/DynamicsStage.h"

namespace vantolux {
namespace {

using test::boxPosition;
using test::DynamicsStage;
using test::planeValue;

constexpr int32_t kTumbling = Theme_Dynamics::kTumbling;
constexpr int32_t kBouncing = Theme_Dynamics::kBouncing;

float bodyRadius(const Theme_Dynamics& theme, const PhysicsBody& body) {
    return physicsRadius(test::geometryBox(body), theme.scales().meshToPhysics);
}

Vec3 linearVelocity(const PhysicsBody& body) {
    const dReal* v = dBodyGetLinearVel(body.body);
    return Vec3{float(v[0]), float(v[1]), float(v[2])};
}

Vec3 angularVelocity(const PhysicsBody& body) {
    const dReal* w = dBodyGetAngularVel(body.body);
    return Vec3{float(w[0]), float(w[1]), float(w[2])};
}

// Start positions may lie just beside the view; these tests want a body that
// stays, so they move it across to x = 0 (and for bouncing to mid-height).
void moveIntoView(PhysicsBody& body, bool keepHeight) {
    const Vec3 p = boxPosition(body);
    dBodySetPosition(body.body, 0, p.y, keepHeight ? p.z : 0);
}

// A scene with one unit box and a single body of it, moved into the view.
class OneBody {
public:
    OneBody(int32_t speed, int32_t type) : theme(start(stage, speed, type)), body(theme.body(0)) {
        moveIntoView(body, type == kTumbling);
    }

    DynamicsStage stage;
    Theme_Dynamics& theme;
    PhysicsBody& body;

private:
    static Theme_Dynamics& start(DynamicsStage& stage, int32_t speed, int32_t type) {
        stage.addBoxModel(1.0f);
        return stage.start({0, speed, 0, type});
    }
};

void setMode(int32_t type) { writeSetting(settingsRoot(), Theme_Dynamics::kTypeSetting, type); }

// Start positions span the view height at the body's depth computed with
// near + far, a little more than the view shows there, so a body can start
// beside the view (and is recycled on its first frame); depth and height are
// always those of the mode.
void expectStartPosition(const Theme_Dynamics& theme, const PhysicsBody& body, int32_t type) {
    const FrustumPlanes& planes = theme.physicsPlanes();
    const Vec3 p = boxPosition(body);
    const float radius = bodyRadius(theme, body);
    const float w2p = theme.scales().worldToPhysics;
    EXPECT_GE(planeValue(planes[kNearPlane], p), radius - 1e-4f) << "between the near and far walls";
    EXPECT_GE(planeValue(planes[kFarPlane], p), radius - 1e-4f);
    const float deepHalf = theme.view().deepViewHeight * w2p * 0.5f;
    EXPECT_LE(std::fabs(p.x), deepHalf - radius + 1e-4f);
    if (type == kTumbling)
        EXPECT_LT(planeValue(planes[kTopPlane], p), -radius) << "wholly above the top wall";
    else
        EXPECT_LE(std::fabs(p.z), deepHalf - radius + 1e-4f);
    EXPECT_EQ(linearVelocity(body), Vec3(0.0f));
    EXPECT_EQ(angularVelocity(body), Vec3(0.0f));
    EXPECT_EQ(body.axisScales, Vec3(1.0f));
    EXPECT_EQ(body.animationOffset, 0u);
    EXPECT_EQ(body.bottomContacts, 0u);
}

class StartPositionTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(StartPositionTest, DepthAndHeightFollowTheMode) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    stage.addBoxModel(0.3f);
    const Theme_Dynamics& theme = stage.start({1000, 500, 0, GetParam()});
    ASSERT_EQ(theme.bodies().size(), 101u);
    for (const PhysicsBody& body : theme.bodies()) expectStartPosition(theme, body, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, StartPositionTest, ::testing::Values(kTumbling, kBouncing));

TEST(DynamicsBodies, BoxSidesFollowTheModelAndAFlatModelGetsTheSmallestSide) {
    DynamicsStage stage;
    stage.addSquareModel(2.0f);
    const Theme_Dynamics& theme = stage.start({0, 500, 0, kBouncing});
    ASSERT_EQ(theme.bodies().size(), 1u);
    dVector3 sides;
    dGeomBoxGetLengths(theme.bodies()[0].box, sides);
    EXPECT_NEAR(sides[0], 0.5, 1e-6);  // the largest side is 0.5 physics units
    EXPECT_NEAR(sides[1], 0.5, 1e-6);
    EXPECT_NEAR(sides[2], 1e-5, 1e-9);
    dMass mass;
    dBodyGetMass(theme.bodies()[0].body, &mass);
    EXPECT_NEAR(mass.mass, 5.0 * 0.5 * 0.5 * 1e-5, 1e-9) << "density 5";
}

TEST(DynamicsBodies, BoxSidesTable) {
    Box box;
    box.include(Vec3(-1, -2, 0));
    box.include(Vec3(3, 2, 0.5f));
    EXPECT_EQ(physicsBoxSides(box, 0.5f, Vec3(1.0f)), Vec3(2.0f, 2.0f, 0.25f));
    EXPECT_EQ(physicsBoxSides(box, 0.5f, Vec3(1.0f, 0.5f, 0.0f)), Vec3(2.0f, 1.0f, kMinimumBoxSide));
    EXPECT_FLOAT_EQ(physicsRadius(box, 0.5f), 0.5f * std::sqrt(4.0f + 4.0f + 0.0625f));
}

struct SpinCase {
    Vec3 before;
    Vec3 after;
};

class SpinLimitTest : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinLimitTest, DividesByTheLargestEighthOfAFastComponent) {
    const Vec3 result = limitSpin(GetParam().before);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(result[i], GetParam().after[i], 1e-5f) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, SpinLimitTest,
                         ::testing::Values(SpinCase{Vec3(20, 0, 0), Vec3(7.96f, 0, 0)},         // m = 2.5
                                           SpinCase{Vec3(5, -3, 1), Vec3(4.975f, -2.985f, 0.995f)},
                                           SpinCase{Vec3(8, -8, 0), Vec3(7.96f, -7.96f, 0)},  // not above 8
                                           SpinCase{Vec3(8.9f, 0, 0), Vec3(8.8555f, 0, 0)},   // m stays 1
                                           SpinCase{Vec3(-17.5f, 9, 2), Vec3(-17.5f, 9, 2) * (0.995f / 2.125f)}));

TEST(DynamicsBodies, SpinLimitAppliesToEachBodyInTheView) {
    OneBody one(500, kBouncing);
    PhysicsBody& body = one.body;
    dBodySetAngularVel(body.body, 20, 0, 0);
    one.theme.settleBody(body);
    EXPECT_NEAR(angularVelocity(body).x, 7.96f, 1e-5f);
    EXPECT_EQ(angularVelocity(body).y, 0.0f);
}

// Speed control runs before the recycling check, so after a frame a bouncing
// body either moves at the slider's speed or has just been reset (at rest).
TEST(DynamicsBodies, BouncingBodiesMoveAtTheSpeedOfTheSlider) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({300, 1000, 0, kBouncing});
    for (int frame = 0; frame < 20; ++frame) {
        theme.simulate();
        size_t moving = 0;
        for (const PhysicsBody& body : theme.bodies()) {
            const float speed = glm::length(linearVelocity(body));
            if (speed == 0.0f) continue;
            EXPECT_NEAR(speed, 0.71f, 1e-5f) << "frame " << frame;
            ++moving;
        }
        EXPECT_GT(moving, theme.bodies().size() / 2) << "frame " << frame;
    }
}

TEST(DynamicsBodies, ABouncingBodyAtRestGetsANewDirectionAndFullSpeedAtOnce) {
    OneBody one(500, kBouncing);
    one.theme.stepWorld();  // reads the mode and speed for the frame
    dBodySetLinearVel(one.body.body, 0, 0, 0);
    one.theme.settleBody(one.body);
    EXPECT_NEAR(glm::length(linearVelocity(one.body)), 0.5f * 0.7f + 0.01f, 1e-5f);
}

TEST(DynamicsBodies, TumblingLeavesTheVelocityToGravity) {
    OneBody one(1000, kTumbling);
    one.theme.simulate();
    const Vec3 v = linearVelocity(one.body);
    EXPECT_NEAR(v.z, -(1.5f + 0.001f) * 0.05f, 1e-5f) << "one step of gravity along -up";
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
}

// Over many frames every bouncing body stays inside the view, or is recycled
// on the frame it leaves (a fresh body is at rest, and stands at a start
// position).
TEST(DynamicsBodies, BouncingBodiesStayInsideTheViewOrAreRecycled) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    stage.addBoxModel(0.4f);
    Theme_Dynamics& theme = stage.start({1000, 1000, 500, kBouncing});
    for (int frame = 0; frame < 300; ++frame) {
        theme.simulate();
        for (const PhysicsBody& body : theme.bodies()) {
            const Vec3 p = boxPosition(body);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            if (linearVelocity(body) == Vec3(0.0f)) {
                expectStartPosition(theme, body, kBouncing);
                continue;
            }
            for (int i = 0; i < 6; ++i)
                ASSERT_GT(planeValue(theme.physicsPlanes()[i], p), -bodyRadius(theme, body))
                    << "plane " << i << ", frame " << frame;
        }
    }
}

// A tumbling body falls through the view, rests on the bottom wall for a few
// steps, drops out below it and comes back above the top.
TEST(DynamicsBodies, TumblingBodiesAreRecycledBelowTheView) {
    OneBody one(1000, kTumbling);
    Theme_Dynamics& theme = one.theme;
    PhysicsBody& body = one.body;
    const FrustumPlanes& planes = theme.physicsPlanes();
    int recycled = 0;
    uint32_t mostBottomContacts = 0;
    for (int frame = 0; frame < 4000 && recycled < 2; ++frame) {
        theme.stepWorld();
        mostBottomContacts = std::max(mostBottomContacts, body.bottomContacts);
        const Vec3 before = boxPosition(body);
        const float radius = bodyRadius(theme, body);
        theme.settleBody(body);
        const Vec3 after = boxPosition(body);
        const bool restarted = planeValue(planes[kTopPlane], after) < -radius &&
                               planeValue(planes[kTopPlane], before) > -radius;
        if (!restarted) continue;
        ++recycled;
        EXPECT_LE(planeValue(planes[kBottomPlane], before), -radius) << "left through the bottom, frame " << frame;
        EXPECT_EQ(body.bottomContacts, 0u) << "a reset clears the count";
    }
    EXPECT_EQ(recycled, 2);
    EXPECT_EQ(mostBottomContacts, Theme_Dynamics::kBottomHoldSteps);
}

TEST(DynamicsBodies, APositionThatIsNoNumberIsRepairedByAReset) {
    OneBody one(500, kBouncing);
    dBodySetPosition(one.body.body, std::nan(""), 0, 0);
    one.theme.settleBody(one.body);
    const Vec3 p = boxPosition(one.body);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    expectStartPosition(one.theme, one.body, kBouncing);
}

// A body far beyond the collision space's grid (an enormous scene, a body
// flung away), or with no number in its position or speed, must not reach the
// physics library: it would abort the process. It sits out until it is back.
struct UnsimulatableCase {
    const char* name;
    Vec3 position;  // relative to the body's place in the view
    Vec3 velocity;
};

class UnsimulatableBody : public ::testing::TestWithParam<UnsimulatableCase> {};

TEST_P(UnsimulatableBody, SitsOutOfCollisionsAndStepsUntilItIsBack) {
    const UnsimulatableCase c = GetParam();
    OneBody one(500, kBouncing);
    const Vec3 p = boxPosition(one.body) + c.position;
    dBodySetPosition(one.body.body, p.x, p.y, p.z);
    dBodySetLinearVel(one.body.body, c.velocity.x, c.velocity.y, c.velocity.z);
    one.theme.stepWorld();
    EXPECT_FALSE(dGeomIsEnabled(one.body.box));
    EXPECT_FALSE(dBodyIsEnabled(one.body.body));
    one.theme.settleBody(one.body);  // out of the view or no number: back to a start position
    one.theme.stepWorld();
    EXPECT_TRUE(dGeomIsEnabled(one.body.box));
    EXPECT_TRUE(dBodyIsEnabled(one.body.body));
}

const float kNoNumber = std::nanf("");
const float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsimulatableBody,
    ::testing::Values(UnsimulatableCase{"far", Vec3(0, 1e12f, 0), Vec3(0)},
                      UnsimulatableCase{"justBeyondTheGrid", Vec3(-3e8f, 0, 0), Vec3(0)},
                      UnsimulatableCase{"farBeyond", Vec3(0, 0, 1e30f), Vec3(0)},
                      UnsimulatableCase{"positionNoNumber", Vec3(kNoNumber, 0, 0), Vec3(0)},
                      UnsimulatableCase{"speedNoNumber", Vec3(0), Vec3(0, kNoNumber, 0)},
                      UnsimulatableCase{"speedInfinite", Vec3(0), Vec3(0, 0, kInfinity)}),
    [](const ::testing::TestParamInfo<UnsimulatableCase>& info) { return std::string(info.param.name); });

// The smallest boxes weigh next to nothing: their contact equations are so
// large that the world's constraint mixing no longer steadies them, and deep
// contacts made the solver hand back a spin that is no number, on which the
// physics library aborts the process. Such bodies weigh at least
// kLightestBodyMass, so every body's step stays solvable.
TEST(DynamicsBodies, TheSmallestBoxesDeepInAWallStepWithoutFault) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    stage.addBoxModel(1e-9f);  // every side raised to the smallest
    Theme_Dynamics& theme = stage.start({1000, 500, 0, kBouncing});
    const Plane& left = theme.physicsPlanes()[kLeftPlane];
    int smallest = 0;
    for (size_t i = 0; i < theme.bodies().size(); ++i) {
        PhysicsBody& body = theme.body(i);
        dVector3 sides;
        dGeomBoxGetLengths(body.box, sides);
        if (sides[0] > 1e-4) continue;
        ++smallest;
        dMass mass;
        dBodyGetMass(body.body, &mass);
        ASSERT_DOUBLE_EQ(mass.mass, kLightestBodyMass) << "a box of 1e-5 units a side weighs 5e-15";
        // Well beyond the left wall, at the body's depth and height.
        const Vec3 p = boxPosition(body);
        const Vec3 inWall = p - Vec3(left) * (planeValue(left, p) + 0.3f);
        dBodySetPosition(body.body, inWall.x, inWall.y, inWall.z);
    }
    ASSERT_GT(smallest, 10);
    for (int frame = 0; frame < 5; ++frame) {
        theme.stepWorld();
        for (const PhysicsBody& body : theme.bodies()) {
            const Vec3 w = angularVelocity(body);
            ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << "frame " << frame;
        }
        for (size_t i = 0; i < theme.bodies().size(); ++i) theme.settleBody(theme.body(i));
    }
}

TEST(DynamicsBodies, SwitchingModesRemovesAndRecreatesTheTopWall) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({0, 1000, 0, kBouncing});
    dVector3 gravity;

    theme.stepWorld();
    ASSERT_NE(theme.planeGeometry(kTopPlane), nullptr);
    dVector4 params;
    dGeomPlaneGetParams(theme.planeGeometry(kTopPlane), params);
    const Plane& top = theme.physicsPlanes()[kTopPlane];
    EXPECT_NEAR(params[2], top.z, 1e-6);
    EXPECT_NEAR(params[3], -top.w, 1e-6);
    dWorldGetGravity(theme.world(), gravity);
    EXPECT_EQ(gravity[2], 0.0);
    EXPECT_EQ(dSpaceGetNumGeoms(theme.space()), 6 + 1);

    setMode(kTumbling);
    theme.stepWorld();
    EXPECT_EQ(theme.planeGeometry(kTopPlane), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(theme.space()), 5 + 1);
    dWorldGetGravity(theme.world(), gravity);
    EXPECT_NEAR(gravity[2], -1.501, 1e-6) << "Speed 1000 along -up";
    EXPECT_NEAR(gravity[0], 0.0, 1e-9);

    setMode(kBouncing);
    theme.stepWorld();
    EXPECT_NE(theme.planeGeometry(kTopPlane), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(theme.space()), 6 + 1);
}

// Boxes of the theme's world placed by a test, for calling the contact
// handler on chosen pairs.
dGeomID overlappingBox(Theme_Dynamics& theme, const Vec3& at) {
    dBodyID body = dBodyCreate(theme.world());
    dGeomID box = dCreateBox(theme.space(), 0.5, 0.5, 0.5);
    dGeomSetBody(box, body);
    dBodySetPosition(body, at.x, at.y, at.z);
    return box;
}

// More than 50 contacts in a step let the later pairs pass through.
TEST(DynamicsContacts, PairsAfterTheBudgetGetNoContact) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({0, 500, 0, kBouncing});
    ASSERT_EQ(theme.contactsThisStep(), 0u);
    int pairsWithContacts = 0;
    for (int pair = 0; pair < 30; ++pair) {
        const Vec3 at(float(pair) * 3.0f, 20.0f, 0.0f);
        dGeomID a = overlappingBox(theme, at);
        dGeomID b = overlappingBox(theme, at + Vec3(0.1f, 0.2f, 0.3f));
        const uint32_t budgetBefore = theme.contactsThisStep();
        theme.handleCollision(a, b);
        const int joints = dBodyGetNumJoints(dGeomGetBody(a));
        if (budgetBefore > Theme_Dynamics::kContactBudget) {
            EXPECT_EQ(joints, 0) << "pair " << pair;
            EXPECT_EQ(theme.contactsThisStep(), budgetBefore);
        } else {
            EXPECT_GT(joints, 0) << "pair " << pair;
            EXPECT_LE(joints, Theme_Dynamics::kContactsPerPair);
            EXPECT_EQ(theme.contactsThisStep(), budgetBefore + uint32_t(joints));
            ++pairsWithContacts;
        }
    }
    EXPECT_GT(theme.contactsThisStep(), Theme_Dynamics::kContactBudget);
    EXPECT_LE(theme.contactsThisStep(), Theme_Dynamics::kContactBudget + Theme_Dynamics::kContactsPerPair);
    EXPECT_LT(pairsWithContacts, 30);
}

TEST(DynamicsContacts, AStepCrowdedWithBodiesStaysWithinTheBudget) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({1000, 500, 0, kBouncing});
    for (const PhysicsBody& body : theme.bodies()) dBodySetPosition(body.body, 0, 25, 0);
    theme.stepWorld();
    EXPECT_GT(theme.contactsThisStep(), Theme_Dynamics::kContactBudget);
    EXPECT_LE(theme.contactsThisStep(), Theme_Dynamics::kContactBudget + Theme_Dynamics::kContactsPerPair);
}

// A body resting on the bottom wall: the wall holds it in four steps, then
// lets it through. Either argument order counts; bouncing mode never counts.
struct BottomCase {
    int32_t type;
    bool wallFirst;
    int heldCalls;
};

class BottomWallTest : public ::testing::TestWithParam<BottomCase> {};

TEST_P(BottomWallTest, HoldsARestingBodyForFourSteps) {
    const BottomCase c = GetParam();
    OneBody one(500, c.type);
    Theme_Dynamics& theme = one.theme;
    PhysicsBody& body = one.body;
    theme.stepWorld();  // the mode of the frame
    // On the bottom wall at depth 25: the wall passes z = -25 tan(22.5°).
    const Plane& bottom = theme.physicsPlanes()[kBottomPlane];
    const float z = -(bottom.y * 25.0f + bottom.w) / bottom.z;
    dBodySetPosition(body.body, 0, 25, z);
    const dMatrix3 upright{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    dBodySetRotation(body.body, upright);
    dGeomID wall = theme.planeGeometry(kBottomPlane);

    int joints = 0;
    for (int call = 0; call < 6; ++call) {
        if (c.wallFirst)
            theme.handleCollision(wall, body.box);
        else
            theme.handleCollision(body.box, wall);
        const int now = dBodyGetNumJoints(body.body);
        EXPECT_EQ(now > joints, call < c.heldCalls) << "call " << call;
        joints = now;
    }
    EXPECT_EQ(body.bottomContacts, c.type == kTumbling ? Theme_Dynamics::kBottomHoldSteps : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BottomWallTest,
                         ::testing::Values(BottomCase{kTumbling, true, 4}, BottomCase{kTumbling, false, 4},
                                           BottomCase{kBouncing, true, 6}));

// Each copy plays its model's animation at its own phase, chosen at its
// first draw.
TEST(DynamicsDrawing, EachBodyChoosesItsAnimationOffsetOnItsFirstDraw) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({200, 500, 0, kBouncing});
    stage.clock().set(100000);
    theme.frame();
    std::set<uint32_t> offsets;
    for (const PhysicsBody& body : theme.bodies()) {
        EXPECT_LE(body.animationOffset, 32767u);
        offsets.insert(body.animationOffset);
    }
    EXPECT_GT(offsets.size(), theme.bodies().size() / 2) << "offsets differ between copies";
}

TEST(DynamicsDrawing, BodiesInTheViewAreDrawnOverTheBackground) {
    DynamicsStage stage;
    stage.addBoxModel(1.0f);
    Theme_Dynamics& theme = stage.start({1000, 0, 1000, kBouncing});
    stage.clock().advance(40);
    theme.frame();
    const std::vector<uint8_t> pixels = stage.context().pixels();
    int red = 0;
    for (uint32_t y = 0; y < stage.context().height(); ++y)
        for (uint32_t x = 0; x < stage.context().width(); ++x) {
            const test::Rgba p = stage.context().pixelIn(pixels, x, y);
            if (p.r > 100 && p.g < 50) ++red;
        }
    EXPECT_GT(red, 20) << "red bodies on the blue background";
}

} // namespace
} // namespace vantolux
