#pragma once
// The view's own camera: it orbits a centre at a distance, turned by yaw and
// pitch, and frames everything on request.
#include "render/Camera.h"
#include "scene/SceneTables.h"

namespace vantolux::view {

struct Orbit {
    Vec3 centre{0.0f};
    float distance = 10.0f;
    float yaw = 0.0f;    // degrees about the up axis
    float pitch = 15.0f; // degrees above the centre's level, within +-89
    float radius = 1.0f; // of what is framed: sets the near and far planes
};

constexpr float kFreeCameraFieldOfView = 45.0f;

// An orbit that shows the whole sphere at the vertical field of view,
// keeping the direction it looks from.
Orbit frameSphere(const SceneBounds& bounds, const Orbit& from);
// Dragging by (dx, dy) pixels in a window `height` pixels high turns the
// orbit; a full height turns it 180 degrees.
void turnOrbit(Orbit& orbit, int dx, int dy, uint32_t height);
// Each wheel step moves 15 % nearer (positive) or farther (negative).
void zoomOrbit(Orbit& orbit, int steps);
CameraState orbitCamera(const Orbit& orbit);

} // namespace vantolux::view
