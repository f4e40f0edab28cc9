// The Dynamics theme's simulation step: gravity and walls for the mode,
// contacts within their budget, the fixed step, and what happens to each body
// after it (speed control, recycling, spin limit).
#include <cmath>

#include <ode/ode.h>

#include "scene/SceneTables.h"
#include "themes/OdeLibrary.h"
#include "themes/Theme_Dynamics.h"

namespace vantolux {

namespace {

void nearCallback(void* theme, dGeomID o1, dGeomID o2) {
    static_cast<Theme_Dynamics*>(theme)->handleCollision(o1, o2);
}

// Every contact joint gets the same surface; only the geometry differs.
const dContact& bouncingContact() {
    static const dContact contact = [] {
        dContact c{};
        c.surface.mode = dContactBounce;
        c.surface.mu = dInfinity;
        c.surface.mu2 = 0;
        c.surface.bounce = 0.5;
        c.surface.bounce_vel = 0.1;
        return c;
    }();
    return contact;
}

bool isFinite(const dReal* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The collision space files every box of up to 1024 units under whole-number
// grid cells of at least 1/8 unit: a box farther out than about 2.6e8 (a scene
// of enormous size, a body flung away) would overflow them, and a position or
// speed that is no number would spoil the step's rotation; the library aborts
// the process on either. Such a body sits out of collisions and steps until a
// reset brings it back.
constexpr dReal kFarthestColliding = 1e8;

bool withinCollisionRange(const dReal* p) {
    // Written so that a coordinate that is no number is out of range too.
    return std::fabs(p[0]) < kFarthestColliding && std::fabs(p[1]) < kFarthestColliding &&
           std::fabs(p[2]) < kFarthestColliding;
}

bool finiteSpeeds(dBodyID body) { return isFinite(dBodyGetLinearVel(body)) && isFinite(dBodyGetAngularVel(body)); }

bool simulatable(dBodyID body) { return withinCollisionRange(dBodyGetPosition(body)) && finiteSpeeds(body); }

void takePart(PhysicsBody& body) {
    if (!body.box || !body.body) return;
    const bool usable = simulatable(body.body);
    if (usable == (dGeomIsEnabled(body.box) != 0)) return;
    if (usable) {
        dGeomEnable(body.box);
        dBodyEnable(body.body);
    } else {
        dGeomDisable(body.box);
        dBodyDisable(body.body);
    }
}

} // namespace

void Theme_Dynamics::simulate() {
    stepWorld();
    for (PhysicsBody& body : bodies_) settleBody(body);
}

void Theme_Dynamics::stepWorld() {
    readFrameSettings();
    dGeomID& top = planeGeometries_[kTopPlane];
    if (type_ == kTumbling) {
        const float g = speed_ * 1.5f + 0.001f;
        const SceneTables& s = scene();
        // Falling is "down" for camera 0 at frame 0.
        const Vec3 up = s.cameras.empty() ? Vec3(0.0f, 0.0f, 1.0f) : s.cameras[0]->stateAt(0).up;
        dWorldSetGravity(world_, -g * up.x, -g * up.y, -g * up.z);
        if (top) {
            dGeomDestroy(top);
            top = nullptr;
        }
    } else {
        dWorldSetGravity(world_, 0, 0, 0);
        if (!top) {
            const Plane& plane = physicsPlanes_[kTopPlane];
            top = dCreatePlane(space_, plane.x, plane.y, plane.z, -plane.w);
            dGeomSetData(top, nullptr);
        }
    }
    for (PhysicsBody& body : bodies_) takePart(body);
    contactBudget_ = 0;
    dSpaceCollide(space_, this, &nearCallback);
    dWorldStep(world_, kStepSeconds);
    dJointGroupEmpty(contactGroup_);
}

void Theme_Dynamics::handleCollision(dGeomID o1, dGeomID o2) {
    // Checked before the pair adds its contacts, so a step ends with at most
    // kContactBudget + kContactsPerPair.
    if (contactBudget_ > kContactBudget) return;
    // Most pairs the space reports only have overlapping bounds and touch
    // nowhere: the geometry test comes first, and full contact records are
    // made only for the points it finds.
    dContactGeom points[kContactsPerPair]{};
    const int n = dCollide(o1, o2, kContactsPerPair, points, sizeof(dContactGeom));
    if (n == 0) return;

    // Tumbling: the bottom wall holds a body for a few steps, then lets it
    // fall out of the view to be recycled.
    if (type_ == kTumbling) {
        auto* d1 = static_cast<PhysicsBody*>(dGeomGetData(o1));
        auto* d2 = static_cast<PhysicsBody*>(dGeomGetData(o2));
        const dGeomID bottom = planeGeometries_[kBottomPlane];
        if (o1 == bottom && d2) {
            if (d2->bottomContacts >= kBottomHoldSteps) return;
            ++d2->bottomContacts;
        }
        if (o2 == bottom && d1) {
            if (d1->bottomContacts >= kBottomHoldSteps) return;
            ++d1->bottomContacts;
        }
    }
    contactBudget_ += uint32_t(n);
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    dContact contact = bouncingContact();
    for (int i = 0; i < n; ++i) {
        contact.geom = points[i];
        dJointID joint = dJointCreateContact(world_, contactGroup_, &contact);
        dJointAttach(joint, b1, b2);
    }
}

void Theme_Dynamics::settleBody(PhysicsBody& body) {
    if (!body.body) return;
    if (type_ == kBouncing) controlSpeed(body);
    // A position or speed that is no number cannot recover: start afresh.
    if (!isFinite(dGeomGetPosition(body.box)) || !finiteSpeeds(body.body) || leftTheView(body)) {
        resetModel(body);
        return;
    }
    const Vec3 spin = limitSpin(toVec3(dBodyGetAngularVel(body.body)));
    dBodySetAngularVel(body.body, spin.x, spin.y, spin.z);
}

void Theme_Dynamics::controlSpeed(PhysicsBody& body) {
    Vec3 velocity = toVec3(dBodyGetLinearVel(body.body));
    // A body brought to rest by its collisions gets a new random direction.
    if (glm::length(velocity) < 1e-5f) {
        velocity.z = randomFraction() - 0.5f;
        velocity.y = randomFraction() - 0.5f;
        velocity.x = randomFraction() - 0.5f;
    }
    velocity = normalise(velocity) * (speed_ * 0.7f + 0.01f);
    dBodySetLinearVel(body.body, velocity.x, velocity.y, velocity.z);
}

bool Theme_Dynamics::leftTheView(const PhysicsBody& body) const {
    const Vec3 position = toVec3(dGeomGetPosition(body.box));
    const float radius = physicsRadius(scene().geometries[body.model->geometry]->boundingBox, scales_.meshToPhysics);
    for (int i = 0; i < 6; ++i) {
        // Tumbling bodies start above the view: the top is no exit for them.
        if (i == kTopPlane && type_ != kBouncing) continue;
        const Plane& plane = physicsPlanes_[i];
        if (glm::dot(Vec3(plane), position) + plane.w <= -radius) return true;
    }
    return false;
}

} // namespace vantolux
