#pragma once
// The view's own camera, as a modeller's viewport: it orbits a centre at a
// distance, turned about the world's up axis (+Z) as a turntable and tilted
// above or below the centre's level, and frames everything on request.
#include "render/Camera.h"
#include "scene/SceneTables.h"

namespace vantolux::view {

constexpr float kFreeCameraFieldOfView = 45.0f;

struct Orbit {
    Vec3 centre{0.0f};
    float distance = 10.0f;
    // Degrees about +Z: 0 looks from -Y towards +Y (the front), 90 from +X.
    float yaw = 0.0f;
    // Degrees above the centre's level, within +-90 (90: straight down).
    float pitch = 15.0f;
    float radius = 1.0f;  // of what is framed: sets the near and far planes
    float fieldOfView = kFreeCameraFieldOfView;  // degrees, vertical
};

// The numeric keypad's views: 1 front (from -Y), 3 side (from +X), 7 top.
enum class OrbitView { kFront, kSide, kTop };

// An orbit that shows the whole sphere at the vertical field of view,
// keeping the direction it looks from.
Orbit frameSphere(const SceneBounds& bounds, const Orbit& from);
// The orbit that sees what `camera` sees: from its position, along its
// direction, about the point on it nearest the scene's centre. Roll is lost:
// the turntable keeps +Z up.
Orbit orbitFromCamera(const CameraState& camera, const SceneBounds& bounds);
// Dragging by (dx, dy) pixels in a window `height` pixels high turns the
// orbit; a full height turns it 180 degrees.
void turnOrbit(Orbit& orbit, int dx, int dy, uint32_t height);
// Moves the centre across the view so that what lies at its distance
// follows the pointer.
void panOrbit(Orbit& orbit, int dx, int dy, uint32_t height);
// Each wheel step moves 15 % nearer the centre (positive) or farther (negative).
void zoomOrbit(Orbit& orbit, int steps);
void viewFrom(Orbit& orbit, OrbitView view);
CameraState orbitCamera(const Orbit& orbit);

} // namespace vantolux::view
