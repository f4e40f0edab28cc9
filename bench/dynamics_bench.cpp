// Cost of the Dynamics theme's frame loop without drawing (world step with
// its contact handler, speed control, recycling check and spin limit) with
// 101 bodies, against a bare ODE world stepping the same 101 boxes between
// the same walls with a minimal collision callback. Prints
// "ratio dynamics-step VALUE" (goal: at most 1.2).
#include <cstdio>
#include <functional>
#include <vector>

#include <ode/ode.h>

#include "AlternatingRuns.h"
#include "base/Log.h"
#include "support/DynamicsStage.h"

using namespace vantolux;

namespace {

constexpr int kFramesPerRun = 40;

// The same boxes, walls and step as the theme's world, and nothing else.
class BareWorld {
public:
    explicit BareWorld(const Theme_Dynamics& theme) {
        world_ = dWorldCreate();
        space_ = dHashSpaceCreate(nullptr);
        contacts_ = dJointGroupCreate(0);
        dWorldSetCFM(world_, 1e-5);
        dWorldSetGravity(world_, 0, 0, 0);
        for (int i = 0; i < 6; ++i) {
            const Plane& plane = theme.physicsPlanes()[i];
            const float offset = i == kNearPlane ? 0.001f - plane.w : -plane.w;
            dCreatePlane(space_, plane.x, plane.y, plane.z, offset);
        }
        for (const PhysicsBody& source : theme.bodies()) {
            dVector3 sides;
            dGeomBoxGetLengths(source.box, sides);
            dMass mass;
            dBodyGetMass(source.body, &mass);
            dBodyID body = dBodyCreate(world_);
            dGeomID box = dCreateBox(space_, sides[0], sides[1], sides[2]);
            dGeomSetBody(box, body);
            dBodySetMass(body, &mass);
            const dReal* p = dBodyGetPosition(source.body);
            const dReal* v = dBodyGetLinearVel(source.body);
            const dReal* w = dBodyGetAngularVel(source.body);
            dBodySetPosition(body, p[0], p[1], p[2]);
            dBodySetRotation(body, dBodyGetRotation(source.body));
            dBodySetLinearVel(body, v[0], v[1], v[2]);
            dBodySetAngularVel(body, w[0], w[1], w[2]);
        }
    }
    ~BareWorld() {
        dJointGroupDestroy(contacts_);
        dSpaceDestroy(space_);
        dWorldDestroy(world_);
    }
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    void step() {
        dSpaceCollide(space_, this, &BareWorld::collide);
        dWorldStep(world_, Theme_Dynamics::kStepSeconds);
        dJointGroupEmpty(contacts_);
    }

private:
    // Geometry first, contact records only for the points found: most pairs
    // the space reports touch nowhere.
    static void collide(void* data, dGeomID o1, dGeomID o2) {
        auto* self = static_cast<BareWorld*>(data);
        dContactGeom points[Theme_Dynamics::kContactsPerPair]{};
        const int n = dCollide(o1, o2, Theme_Dynamics::kContactsPerPair, points, sizeof(dContactGeom));
        if (n == 0) return;
        dContact contact{};
        contact.surface.mode = dContactBounce;
        contact.surface.mu = dInfinity;
        contact.surface.bounce = 0.5;
        contact.surface.bounce_vel = 0.1;
        for (int i = 0; i < n; ++i) {
            contact.geom = points[i];
            dJointAttach(dJointCreateContact(self->world_, self->contacts_, &contact), dGeomGetBody(o1),
                         dGeomGetBody(o2));
        }
    }

    dWorldID world_;
    dSpaceID space_;
    dJointGroupID contacts_;
};

} // namespace

int main() {
    Log::setConsole(nullptr);
    // Bouncing keeps every body inside the walls, so both worlds hold the
    // same crowd for the whole run.
    test::DynamicsStage stage(64, 64);
    stage.addBoxModel(1.0f);
    stage.addBoxModel(0.6f);
    stage.addBoxModel(0.3f);
    if (!stage.context().initialised()) {
        std::fprintf(stderr, "no headless OpenGL context\n");
        return 1;
    }
    Theme_Dynamics& theme = stage.start({1000, 500, 0, Theme_Dynamics::kBouncing});
    theme.simulate();  // every body moving, the top wall in place
    BareWorld bare(theme);

    const std::function<void()> ours = [&] {
        for (int i = 0; i < kFramesPerRun; ++i) theme.simulate();
    };
    const std::function<void()> bareSteps = [&] {
        for (int i = 0; i < kFramesPerRun; ++i) bare.step();
    };
    ours();
    bareSteps();

    const bench::MedianSeconds times = bench::alternate(ours, bareSteps);
    std::printf("Dynamics frame loop, %zu bodies: %.1f us; bare ODE step: %.1f us (%zu runs of %d frames each)\n",
                theme.bodies().size(), times.first * 1e6 / kFramesPerRun, times.second * 1e6 / kFramesPerRun,
                times.runs, kFramesPerRun);
    std::printf("ratio dynamics-step %.3f\n", times.first / times.second);
    return 0;
}
