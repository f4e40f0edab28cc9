#include "view/FreeCamera.h"

#include <algorithm>
#include <cmath>

namespace vantolux::view {

namespace {
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Safely inside the view: the sphere is fitted to this share of the picture.
constexpr float kFrameMargin = 1.15f;
} // namespace

Orbit frameSphere(const SceneBounds& bounds, const Orbit& from) {
    Orbit orbit = from;
    const float radius = std::isfinite(bounds.radius) && bounds.radius > 0.0f ? bounds.radius : 1.0f;
    const Vec3& c = bounds.centre;
    orbit.centre = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) ? c : Vec3(0.0f);
    orbit.radius = radius;
    orbit.distance = kFrameMargin * radius / std::sin(0.5f * kFreeCameraFieldOfView * kDegrees);
    return orbit;
}

void turnOrbit(Orbit& orbit, int dx, int dy, uint32_t height) {
    const float perPixel = 180.0f / float(std::max(height, 1u));
    orbit.yaw = std::fmod(orbit.yaw - float(dx) * perPixel, 360.0f);
    orbit.pitch = std::clamp(orbit.pitch + float(dy) * perPixel, -89.0f, 89.0f);
}

void zoomOrbit(Orbit& orbit, int steps) {
    orbit.distance *= std::pow(0.85f, float(steps));
    orbit.distance = std::clamp(orbit.distance, orbit.radius * 1e-3f, orbit.radius * 1e4f);
}

CameraState orbitCamera(const Orbit& orbit) {
    const float yaw = orbit.yaw * kDegrees;
    const float pitch = orbit.pitch * kDegrees;
    const Vec3 towardEye(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
    CameraState state{};
    state.position = orbit.centre + towardEye * orbit.distance;
    state.direction = -towardEye * orbit.distance;
    state.up = Vec3(0.0f, 1.0f, 0.0f);
    state.fieldOfView = kFreeCameraFieldOfView;
    state.perspective = 1;
    state.nearDistance = std::max(orbit.distance - 2.0f * orbit.radius, orbit.distance * 1e-3f);
    state.farDistance = orbit.distance + 4.0f * orbit.radius;
    state.orthoDistance = orbit.distance;
    return state;
}

} // namespace vantolux::view
