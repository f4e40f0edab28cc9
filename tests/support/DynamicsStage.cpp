/*
 * Sets up a scene, settings and context for running the Dynamics theme, with helpers for
 * inspecting its bodies and view planes. Models are added first; start then finishes the scene,
 * stores the settings and initialises the theme, in that order.
 */
#include "support/DynamicsStage.h"

#include <ode/ode.h>

#include "settings/SettingsNode.h"
#include "base/Log.h"

namespace vantolux::test {

// GoogleTest finds this by argument-dependent lookup and uses it to print the values of a failed
// comparison.
void PrintTo(const DynamicsSettings& settings, std::ostream* out) {
    *out << "{Objects " << settings.objects << ", Speed " << settings.speed << ", Size " << settings.size
         << ", Type " << settings.type << "}";
}

void writeDynamicsSettings(const DynamicsSettings& settings) {
    SettingsNode& root = settingsRoot();
    writeSetting(root, Theme_Dynamics::kObjectsSetting, settings.objects);
    writeSetting(root, Theme_Dynamics::kSpeedSetting, settings.speed);
    writeSetting(root, Theme_Dynamics::kSizeSetting, settings.size);
    writeSetting(root, Theme_Dynamics::kTypeSetting, settings.type);
}

CameraState dynamicsView(float fieldOfView, float nearDistance, float farDistance) {
    CameraState state = perspectiveView(Vec3(0.0f), Vec3(0.0f, 1.0f, 0.0f), fieldOfView);
    // The view runs along +y, so the up vector has to lie on another axis.
    state.up = Vec3(0.0f, 0.0f, 1.0f);
    state.nearDistance = nearDistance;
    state.farDistance = farDistance;
    return state;
}

// The result is a true distance only for a unit normal: plane (0, 1, 0, -1) and point (0, 3, 0)
// give 2.
float planeValue(const Plane& plane, const Vec3& point) { return glm::dot(Vec3(plane), point) + plane.w; }

Vec3 boxPosition(const PhysicsBody& body) {
    const dReal* p = dGeomGetPosition(body.box);
    return Vec3{float(p[0]), float(p[1]), float(p[2])};
}

const Box& geometryBox(const PhysicsBody& body) { return vantolux::scene().geometries[body.model->geometry]->boundingBox; }

QuietLog::QuietLog() { Log::setConsole(nullptr); }
// Restores stdout whatever console was set before, so the first of two nested objects to die ends
// the silence.
QuietLog::~QuietLog() { Log::setConsole(stdout); }

DynamicsStage::DynamicsStage(uint32_t width, uint32_t height)
    : scene_(Colour(0.0f, 0.0f, 0.25f, 1.0f), Colour(1.0f, 1.0f, 1.0f, 1.0f)), context_(width, height) {
    scene_.addCamera(dynamicsView());
    material_ = scene_.addMaterial(Colour(1.0f, 0.0f, 0.0f, 1.0f), Colour(1.0f, 0.0f, 0.0f, 1.0f));
}

DynamicsStage::~DynamicsStage() {
    // Runs before any member is destroyed, so the theme is finalised while the context, clock and
    // scene still exist. A stage that was never started skips it.
    if (theme_.initialised()) theme_.finalise();
}

Model& DynamicsStage::addBoxModel(float half) { return scene_.addModel(int32_t(scene_.addBox(half)), material_); }

Model& DynamicsStage::addSquareModel(float half) {
    return scene_.addModel(int32_t(scene_.addSquare(half)), material_);
}

Theme_Dynamics& DynamicsStage::start(const DynamicsSettings& settings) {
    scene_.finish();
    writeDynamicsSettings(settings);
    theme_.initialise();
    return theme_;
}

} // namespace vantolux::test
