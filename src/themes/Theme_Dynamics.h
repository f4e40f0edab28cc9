#pragma once
// The physics theme: copies of the scene's models fall through the view
// (tumbling) or drift and bounce off its six sides (bouncing), simulated by
// ODE inside the view frustum of camera 0.
#include <array>
#include <cstdint>
#include <vector>

#include "render/Frustum.h"
#include "themes/CapSteps.h"
#include "themes/PhysicsBody.h"
#include "themes/Theme.h"

struct dxWorld;
struct dxSpace;
struct dxJointGroup;

namespace vantolux {

// A slider setting as the fraction the theme uses, with 0.001 held as a
// float. A value outside the slider's 0 to 1000 (a damaged registry) is held
// to it, so it can neither ask for millions of bodies nor shrink the scales
// to nothing.
float sliderFraction(int32_t value);

// Bodies for the Objects and Size fractions: 1 to 101 up to Size 500, fewer
// above. Evaluated in double from the float fractions, so a count that is
// whole in exact arithmetic can come out one lower (1000/600 gives 52).
uint32_t dynamicsBodyCount(float objects, float size);

// Camera 0 at frame 0, as the walls and the start positions see it.
struct DynamicsView {
    float fieldOfView = 0.0f;     // degrees
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float nearViewHeight = 0.0f;  // 2 tan(fov / 2) × near, world units
    float deepViewHeight = 0.0f;  // 2 tan(fov / 2) × (near + far)
    float largestExtent = 0.0f;   // largest bounding-box side over all geometries
};

struct DynamicsScales {
    float worldToPhysics = 0.0f;
    float meshToPhysics = 0.0f;
    float meshToWorld = 0.0f;
};

class Theme_Dynamics final : public Theme {
public:
    static constexpr uint16_t kDialogTemplate = 347;
    // One fixed step per 1/60 s a displayed frame stands for at the frame
    // cap: one per frame at 60 or more (see CapSteps).
    static constexpr double kStepSeconds = 0.05;
    static constexpr uint32_t kContactBudget = 50;     // pairs beyond it get no contact in a step
    static constexpr int kContactsPerPair = 3;
    static constexpr uint32_t kBottomHoldSteps = 4;    // tumbling: steps the bottom wall holds a body

    static constexpr const char* kObjectsSetting = "Theme/Dynamics/Objects";
    static constexpr const char* kSpeedSetting = "Theme/Dynamics/Speed";
    static constexpr const char* kSizeSetting = "Theme/Dynamics/Size";
    static constexpr const char* kTypeSetting = "Theme/Dynamics/Type";
    static constexpr int32_t kTumbling = 1;
    static constexpr int32_t kBouncing = 0;

    // Dialog 347's controls.
    enum Control : int32_t {
        kObjectsTrackbar = 1017,
        kSpeedTrackbar = 1008,
        kSizeTrackbar = 1007,
        kTumblingRadio = 1013,
        kBouncingRadio = 1016,
    };

    // Writes the setting defaults.
    Theme_Dynamics();
    // Releases whatever physics a missing finalise left behind.
    ~Theme_Dynamics();
    Theme_Dynamics(const Theme_Dynamics&) = delete;
    Theme_Dynamics& operator=(const Theme_Dynamics&) = delete;

    void initialise() override;
    void finalise() override;
    void update() override;
    void frame() override;
    int dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    uint16_t dialogTemplate() override { return kDialogTemplate; }
    int32_t previewHeight() override { return 260; }
    int32_t previewWidth() override { return 260; }
    int32_t previewLeft() override { return 12; }
    int32_t previewTop() override { return 12; }
    void writeSelector(OutputStream& stream) override;
    void readData(InputStream&) override {}

    // A new model, box, mass, position and orientation for the body.
    void resetModel(PhysicsBody& body);

    // The frame loop without drawing: one world step with its contacts, then
    // each body's speed control and recycling check.
    void simulate();
    // Gravity and top wall for the mode, collisions, one fixed step.
    void stepWorld();
    // Speed control (bouncing), then the recycling check or the spin limit.
    void settleBody(PhysicsBody& body);
    // The collision callback's work for one overlapping pair.
    void handleCollision(dxGeom* o1, dxGeom* o2);

    // Whether the scene can be simulated: a camera, a renderable model and a
    // largest extent above 0 (finite scales). Without it no body is placed.
    bool canPlaceBodies() const;

    bool initialised() const { return world_ != nullptr; }
    const std::vector<PhysicsBody>& bodies() const { return bodies_; }
    PhysicsBody& body(size_t index) { return bodies_[index]; }
    const DynamicsView& view() const { return view_; }
    const DynamicsScales& scales() const { return scales_; }
    const FrustumPlanes& physicsPlanes() const { return physicsPlanes_; }
    dxGeom* planeGeometry(int index) const { return planeGeometries_[index]; }
    dxWorld* world() const { return world_; }
    dxSpace* space() const { return space_; }
    uint32_t contactsThisStep() const { return contactBudget_; }

private:
    void computeScales(float size);
    void createFrustumPlanes();
    // Destroys a body's box and rigid body, each with its log line.
    void destroyBody(PhysicsBody& body);
    void destroyBodies();
    void drawBody(PhysicsBody& body);
    void controlSpeed(PhysicsBody& body);
    bool leftTheView(const PhysicsBody& body) const;
    void releasePhysics();
    void readFrameSettings();

    dxJointGroup* contactGroup_ = nullptr;
    dxWorld* world_ = nullptr;
    dxSpace* space_ = nullptr;
    std::vector<PhysicsBody> bodies_;
    FrustumPlanes physicsPlanes_{};
    std::array<dxGeom*, 6> planeGeometries_{};
    DynamicsView view_;
    DynamicsScales scales_;
    uint32_t contactBudget_ = 0;
    uint32_t startTick_ = 0;
    CapSteps steps_;
    // Speed fraction and Type, read once per frame for every body and contact.
    float speed_ = 0.0f;
    int32_t type_ = kTumbling;
};

} // namespace vantolux
