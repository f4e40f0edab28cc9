// The Dynamics theme's bodies: how a copy is (re)started and how it is drawn.
#include "themes/PhysicsBody.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <ode/ode.h>

#include "seams/Clock.h"
#include "render/GLHeaders.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"
#include "themes/OdeLibrary.h"
#include "themes/Random.h"
#include "themes/Theme_Dynamics.h"

namespace vantolux {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kBoxDensity = 5.0f;

const Geometry& geometryOf(const Model& model) { return *scene().geometries[model.geometry]; }

Vec3 boxCentre(const Box& box) { return (box.minimum + box.maximum) * 0.5f; }

// ODE's row-major 3 × 4 rotation and the position, as an OpenGL matrix in
// world units.
Matrix bodyMatrix(const dReal* position, const dReal* rotation, float physicsToWorld) {
    Matrix m(1.0f);
    for (int column = 0; column < 3; ++column)
        m[column] = Vec4(float(rotation[column]), float(rotation[4 + column]), float(rotation[8 + column]), 0.0f);
    m[3] = Vec4(toVec3(position) * physicsToWorld, 1.0f);
    return m;
}

} // namespace

float randomFraction() { return float(nextRandom() % 1000) * 0.001f; }

Vec3 physicsBoxSides(const Box& box, float meshToPhysics, const Vec3& axisScales) {
    const Vec3 sides = (box.maximum - box.minimum) * meshToPhysics * axisScales;
    return glm::max(sides, Vec3(kMinimumBoxSide));
}

float physicsRadius(const Box& box, float meshToPhysics) {
    return glm::length(box.maximum - boxCentre(box)) * meshToPhysics;
}

Vec3 limitSpin(const Vec3& angularVelocity) {
    float divisor = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float component = angularVelocity[i];
        if (component > 8.0f || component < -8.0f)
            divisor = std::max(divisor, std::fabs(std::trunc(component)) * 0.125f);
    }
    return angularVelocity * 0.995f / divisor;
}

void Theme_Dynamics::destroyBody(PhysicsBody& body) {
    if (body.box) {
        Log::message("Destroying geometry");
        dGeomDestroy(body.box);
        body.box = nullptr;
    }
    if (body.body) {
        Log::message("Destroying body");
        dBodyDestroy(body.body);
        body.body = nullptr;
    }
}

void Theme_Dynamics::resetModel(PhysicsBody& body) {
    LogScope scope("Theme_Dynamics::resetModel()");
    const auto& models = scene().renderableModels;
    if (models.empty()) return;  // nothing to show; update places no body then

    Model* model = models[nextRandom() % models.size()];
    const Box& box = geometryOf(*model).boundingBox;
    dMass mass;
    dMassSetZero(&mass);
    destroyBody(body);
    body.model = model;
    body.axisScales = Vec3(1.0f);

    const Vec3 sides = physicsBoxSides(box, scales_.meshToPhysics, body.axisScales);
    Log::message("Model physics dimension are width: %f height: %f length: %f", double(sides.x), double(sides.y),
                 double(sides.z));
    const float radius = physicsRadius(box, scales_.meshToPhysics);

    // Positions assume camera 0 at the origin looking along +y with +z up:
    // x across, y depth, z up. One fraction serves both the view height and
    // the depth, so the height is the one at that depth.
    const float r1 = randomFraction();
    const float r2 = randomFraction();
    const float r3 = randomFraction();
    const float w2p = scales_.worldToPhysics;
    const float viewHeight = w2p * (view_.nearViewHeight + r2 * (view_.deepViewHeight - view_.nearViewHeight));
    const float room = viewHeight - 2.0f * radius;
    const float y = view_.nearDistance * w2p + radius +
                    r2 * ((view_.farDistance - view_.nearDistance) * w2p - 2.0f * radius);
    const float x = room * r1 - room * 0.5f;
    float z;
    if (readSetting(settingsRoot(), kTypeSetting) == kTumbling) {
        Log::message("Resetting to tumbling position");
        z = viewHeight * 0.5f + 2.0f * radius;  // above the top of the view at that depth
    } else {
        Log::message("Resetting to bouncing position");
        z = room * r3 - room * 0.5f;
    }

    Log::message("Setting body and geometry properties");
    body.body = dBodyCreate(world_);
    body.box = dCreateBox(space_, sides.x, sides.y, sides.z);
    Log::message("Creating body and geometry");
    dGeomSetBody(body.box, body.body);
    dMassSetBox(&mass, kBoxDensity, sides.x, sides.y, sides.z);
    if (mass.mass < kLightestBodyMass) dMassAdjust(&mass, kLightestBodyMass);  // keeps the inertia's shape
    dBodySetMass(body.body, &mass);
    dGeomSetData(body.box, &body);
    dBodySetData(body.body, &body);

    dMatrix3 rotation;
    dRFromEulerAngles(rotation, kTwoPi * r1, kTwoPi * r2, kTwoPi * r3);
    dBodySetPosition(body.body, x, y, z);
    dBodySetRotation(body.body, rotation);
    body.animationOffset = 0;
    body.bottomContacts = 0;
}

void Theme_Dynamics::drawBody(PhysicsBody& body) {
    if (!body.box) return;
    // Each copy plays its model's animation at its own phase. A tick count of
    // 0 has no remainder to take; the offset is then chosen next frame.
    const uint32_t now = clockTickCount();
    if (body.animationOffset == 0 && now != 0) body.animationOffset = nextRandom() % now;
    const uint32_t bodyFrame = frameAt(now - body.animationOffset);

    SceneTables& s = scene();
    const Colour ambient = s.ambient.lookup(bodyFrame);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &ambient[0]);

    // The body's position is the centre of the model's box, drawn m2w times
    // its geometry size.
    const Box& box = geometryOf(*body.model).boundingBox;
    const float m2w = scales_.meshToWorld;
    Matrix transform = bodyMatrix(dGeomGetPosition(body.box), dGeomGetRotation(body.box), 1.0f / scales_.worldToPhysics);
    transform = glm::translate(transform, -boxCentre(box) * m2w);
    transform = glm::scale(transform, Vec3(m2w));
    transform = glm::scale(transform, body.axisScales);
    if (!boxInFrustum(transform, box, s.cameras[0]->frustumPlanes)) return;

    glPushMatrix();
    glMultMatrixf(&transform[0][0]);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    body.model->draw(bodyFrame);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

} // namespace vantolux
