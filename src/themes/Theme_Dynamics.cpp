#include "themes/Theme_Dynamics.h"

#include <algorithm>
#include <cmath>

#include <ode/ode.h>

#include "seams/Clock.h"
#include "render/GLHeaders.h"
#include "render/Views.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"
#include "themes/OdeLibrary.h"

namespace vantolux {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kSliderMaximum = 1000;

float largestGeometryExtent() {
    float largest = 0.0f;
    for (const auto& geometry : scene().geometries) {
        const Vec3 sides = geometry->boundingBox.maximum - geometry->boundingBox.minimum;
        largest = std::max({largest, sides.x, sides.y, sides.z});
    }
    return largest;
}

} // namespace

float sliderFraction(int32_t value) { return float(std::clamp(value, 0, kSliderMaximum)) * 0.001f; }

uint32_t dynamicsBodyCount(float objects, float size) {
    // The slider fractions are single-precision (value × 0.001 held as a
    // float) and the formula runs on them widened to double before it is
    // truncated, so a count that is whole in exact arithmetic can come out one
    // lower: Objects 1000 with Size 600 gives 52.999998, so 52 bodies. That
    // rounding is part of the theme's defined behaviour: the same slider
    // positions give the same number of bodies on every build.
    const double nf = objects;
    const double sz = size;
    const double count = sz > 0.5 ? ((1.0 - sz) * 80.0 + 20.0) * nf + 1.0 : nf * 100.0 + 1.0;
    return uint32_t(count);
}

Theme_Dynamics::Theme_Dynamics() {
    SettingsNode& root = settingsRoot();
    writeSetting(root, kObjectsSetting, 500);
    writeSetting(root, kSpeedSetting, 500);
    writeSetting(root, kSizeSetting, 0);
    writeSetting(root, kTypeSetting, kTumbling);
    bodies_.clear();
}

Theme_Dynamics::~Theme_Dynamics() { releasePhysics(); }

void Theme_Dynamics::writeSelector(OutputStream& stream) {
    const uint32_t selector = kThemeDynamics;
    stream.write(&selector, sizeof selector);
}

bool Theme_Dynamics::canPlaceBodies() const {
    const SceneTables& s = scene();
    return !s.cameras.empty() && !s.renderableModels.empty() && view_.largestExtent > 0.0f &&
           std::isfinite(scales_.meshToWorld) && std::isfinite(scales_.meshToPhysics);
}

void Theme_Dynamics::initialise() {
    LogScope scope("Theme_Dynamics::initialise()");
    ensureOdeReady();
    // A window that went without finalise must not leave its world behind.
    releasePhysics();

    world_ = dWorldCreate();
    space_ = dHashSpaceCreate(nullptr);
    contactGroup_ = dJointGroupCreate(0);
    Log::message("Created, world, space and contacts");
    steps_.start(settingsRoot());
    dWorldSetCFM(world_, 1e-5);

    SceneTables& s = scene();
    if (!s.cameras.empty()) {
        Camera& camera = *s.cameras[0];
        camera.apply(0);
        const CameraState state = camera.stateAt(0);
        view_.fieldOfView = state.fieldOfView;
        view_.nearDistance = state.nearDistance;
        view_.farDistance = state.farDistance;
    }
    Log::message("Camera field of view is %.2f", double(view_.fieldOfView));
    Log::message("Camera near clip plane at %.2f", double(view_.nearDistance));
    Log::message("Camera far clip plane at %.2f", double(view_.farDistance));
    Log::message("Calculating scales");
    const float t = std::tan(view_.fieldOfView * 0.5f * kDegreesToRadians);
    view_.nearViewHeight = 2.0f * t * view_.nearDistance;
    view_.deepViewHeight = 2.0f * t * (view_.nearDistance + view_.farDistance);
    view_.largestExtent = largestGeometryExtent();

    planeGeometries_.fill(nullptr);
    update();
    glEnable(GL_LIGHT0);
    for (auto& model : s.models) model->update(0);
}

void Theme_Dynamics::update() {
    LogScope scope("Theme_Dynamics::update()");
    // Between finalise and the next initialise (a dialog without a running
    // preview) there is no world to rebuild; initialise calls this again.
    if (!world_) return;
    const float objects = sliderFraction(readSetting(settingsRoot(), kObjectsSetting));
    const float size = sliderFraction(readSetting(settingsRoot(), kSizeSetting));
    readFrameSettings();
    computeScales(size);
    createFrustumPlanes();
    Log::message("Created frustum collision planes");
    destroyBodies();

    const uint32_t count = canPlaceBodies() ? dynamicsBodyCount(objects, size) : 0;
    // Emptied first so every entry starts zeroed; the array never moves
    // afterwards, since boxes and bodies point into it.
    bodies_.clear();
    bodies_.resize(count);
    Log::message("Reseting models");
    for (PhysicsBody& body : bodies_) resetModel(body);
    Log::message("Models reset");
}

void Theme_Dynamics::computeScales(float size) {
    // World length of the largest geometry; the physics scale makes it 0.5.
    const float largestWorldSize = size * view_.nearViewHeight / 3.0f + 0.1f;
    scales_.meshToWorld = largestWorldSize / view_.largestExtent;
    scales_.worldToPhysics = 0.5f / largestWorldSize;
    scales_.meshToPhysics = scales_.worldToPhysics * scales_.meshToWorld;
    Log::message("Mesh to world scale is %f", double(scales_.meshToWorld));
    Log::message("World to physics scale is %f", double(scales_.worldToPhysics));
    Log::message("Mesh to physics scale is %f", double(scales_.meshToPhysics));
}

void Theme_Dynamics::createFrustumPlanes() {
    const SceneTables& s = scene();
    const FrustumPlanes& frustum = s.cameras.empty() ? kUnappliedFrustum : s.cameras[0]->frustumPlanes;
    for (int i = 0; i < 6; ++i) {
        if (planeGeometries_[i]) {
            dGeomDestroy(planeGeometries_[i]);
            planeGeometries_[i] = nullptr;
        }
        Plane plane = frustum[i];
        plane.w *= scales_.worldToPhysics;
        physicsPlanes_[i] = plane;
        // The top wall exists only in bouncing mode; the frame loop adds it.
        if (i == kTopPlane) continue;
        // ODE's plane a·x + b·y + c·z = offset is solid outside the view; the
        // near wall moves 0.001 into the view.
        const float offset = i == kNearPlane ? 0.001f - plane.w : -plane.w;
        planeGeometries_[i] = dCreatePlane(space_, plane.x, plane.y, plane.z, offset);
        dGeomSetData(planeGeometries_[i], nullptr);
    }
}

void Theme_Dynamics::destroyBodies() {
    for (PhysicsBody& body : bodies_) destroyBody(body);
}

void Theme_Dynamics::finalise() {
    LogScope scope("Theme_Dynamics::finalise()");
    Log::message("Destroying physics");
    releasePhysics();
}

void Theme_Dynamics::releasePhysics() {
    // The space destroys the planes and boxes it holds, the world its bodies.
    if (contactGroup_) dJointGroupDestroy(contactGroup_);
    if (space_) dSpaceDestroy(space_);
    if (world_) dWorldDestroy(world_);
    contactGroup_ = nullptr;
    space_ = nullptr;
    world_ = nullptr;
    planeGeometries_.fill(nullptr);
    bodies_.clear();
}

void Theme_Dynamics::readFrameSettings() {
    speed_ = sliderFraction(readSetting(settingsRoot(), kSpeedSetting));
    type_ = readSetting(settingsRoot(), kTypeSetting);
}

void Theme_Dynamics::frame() {
    if (!world_) return;
    const uint32_t now = clockTickCount();
    if (startTick_ == 0) startTick_ = now;
    const uint32_t elapsed = now - startTick_;

    // Each step is followed by its settling (speed control, recycling, spin
    // loss), so a frame that stands for several steps plays them as they
    // would run one a frame. The last step's settling waits for the drawing,
    // as at the default cap, where each frame is one step.
    for (uint32_t n = steps_.next(); n > 0; --n) {
        stepWorld();
        if (n > 1)
            for (PhysicsBody& body : bodies_) settleBody(body);
    }
    SceneTables& s = scene();
    setSceneFrame(frameAt(elapsed));
    // The world steps once per frame's time, whatever the number of views; the last
    // view (the primary monitor's) settles each body right after drawing it,
    // as a single view always has.
    forEachView([&](bool lastView) {
        s.background.draw(0);
        if (!s.cameras.empty()) s.cameras[0]->apply(0);
        for (PhysicsBody& body : bodies_) {
            drawBody(body);
            if (lastView) settleBody(body);
        }
    });
    glFinish();
}

} // namespace vantolux
