#pragma once
#include <cstdint>

#include "scene/Types.h"

// ODE's handle types, declared here so that users of the theme need no ODE
// headers (dGeomID is dxGeom*, dBodyID is dxBody*).
struct dxGeom;
struct dxBody;

namespace vantolux {

class Model;

// One simulated copy of a scene model in the Dynamics theme. A zeroed entry
// has no model, no box and no body. The box and the body point back to this
// record through their data pointers, so the array holding it must not move
// while they exist.
struct PhysicsBody {
    uint32_t animationOffset = 0;  // subtracted from the tick count; 0 = not chosen yet
    Vec3 axisScales{0.0f};         // (1, 1, 1) once reset
    Model* model = nullptr;        // one of the renderable models, not owned
    dxGeom* box = nullptr;         // in the theme's space
    dxBody* body = nullptr;        // in the theme's world
    uint32_t bottomContacts = 0;   // tumbling steps spent touching the bottom wall
};

// Physics box sides of a geometry box: each side × the mesh-to-physics scale ×
// the axis scale, raised to kMinimumBoxSide so ODE accepts a flat model.
constexpr float kMinimumBoxSide = 1e-5f;
Vec3 physicsBoxSides(const Box& box, float meshToPhysics, const Vec3& axisScales);

// The least mass a body is given. A box's contact equations grow as its mass
// shrinks; below about 1e-10 they dwarf the world's constraint mixing, and deep
// contacts then leave the solver with no solution (the physics library then
// aborts on a spin that is no number). This floor keeps a thousandfold margin
// and touches only boxes under about 1/200 of the largest model, too small to
// see: against the walls a body's mass does not change how it bounces.
constexpr double kLightestBodyMass = 1e-7;

// Half the box diagonal in physics units: the radius of the body's bounding sphere.
float physicsRadius(const Box& box, float meshToPhysics);

// (next random integer mod 1000) × 0.001: 0 to 0.999 in steps of 0.001.
float randomFraction();

// The spin limit applied to every body each frame: loses 0.5 %, and no
// component stays much above 8 radians per second.
Vec3 limitSpin(const Vec3& angularVelocity);

} // namespace vantolux
