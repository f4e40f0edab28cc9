#pragma once
// The Dynamics theme on a small headless scene: camera 0 at the origin
// looking along +y with +z up (the view the theme's start positions assume),
// box models, a scripted clock and a quiet log.
#include <cstdint>
#include <ostream>

#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/ScriptedClock.h"
#include "support/TestSupport.h"
#include "themes/Theme_Dynamics.h"

namespace vantolux::test {

// The four settings of the theme, as the sliders and buttons hold them.
struct DynamicsSettings {
    int32_t objects = 500;
    int32_t speed = 500;
    int32_t size = 0;
    int32_t type = Theme_Dynamics::kTumbling;

    bool operator==(const DynamicsSettings&) const = default;
};
void PrintTo(const DynamicsSettings& settings, std::ostream* out);
void writeDynamicsSettings(const DynamicsSettings& settings);

// A camera at the origin looking along +y with +z up.
CameraState dynamicsView(float fieldOfView = 45.0f, float nearDistance = 1.0f, float farDistance = 10.0f);

// Signed distance of a point from a plane (positive inside the view).
float planeValue(const Plane& plane, const Vec3& point);
// Where ODE has a body's box, in physics units.
Vec3 boxPosition(const PhysicsBody& body);
// The bounding box of the geometry a body shows.
const Box& geometryBox(const PhysicsBody& body);

// Silences the log's console echo while it lives (every body reset writes a
// handful of lines); standard output gets it back afterwards.
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

class DynamicsStage {
public:
    // A scene with camera 0 (dynamicsView) and a lit red material; add models,
    // then start.
    explicit DynamicsStage(uint32_t width = 64, uint32_t height = 64);
    ~DynamicsStage();
    DynamicsStage(const DynamicsStage&) = delete;
    DynamicsStage& operator=(const DynamicsStage&) = delete;

    // A renderable model showing a closed box from -half to +half.
    Model& addBoxModel(float half);
    // A renderable model showing a flat square from -half to +half in x and y.
    Model& addSquareModel(float half);

    // Finishes the scene, writes the settings and runs Theme::initialise.
    Theme_Dynamics& start(const DynamicsSettings& settings = {});

    Theme_Dynamics& theme() { return theme_; }
    RenderScene& scene() { return scene_; }
    HeadlessContext& context() { return context_; }
    InstalledScriptedClock& clock() { return clock_; }
    uint32_t material() const { return material_; }

private:
    QuietLog quiet_;
    SceneGuard guard_;
    RenderScene scene_;
    InstalledScriptedClock clock_;
    HeadlessContext context_;
    Theme_Dynamics theme_;
    uint32_t material_ = 0;
};

} // namespace vantolux::test
