#include "view/FreeCamera.h"

#include <algorithm>
#include <cmath>

namespace vantolux::view {

namespace {
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Safely inside the view: the sphere is fitted to this share of the picture.
constexpr float kFrameMargin = 1.15f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float sphereRadius(const SceneBounds& bounds) {
    return std::isfinite(bounds.radius) && bounds.radius > 0.0f ? bounds.radius : 1.0f;
}

Vec3 sphereCentre(const SceneBounds& bounds) { return finite(bounds.centre) ? bounds.centre : Vec3(0.0f); }

// From the centre towards the eye, and the view's right and up, for an orbit.
struct OrbitAxes {
    Vec3 towardEye, right, up;
};

OrbitAxes axesOf(const Orbit& orbit) {
    const float yaw = orbit.yaw * kDegrees;
    const float pitch = orbit.pitch * kDegrees;
    const float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
    // The up vector is the eye's direction turned a quarter up: defined even
    // straight above the centre, where +Z itself is no up.
    return {Vec3(sy * cp, -cy * cp, sp), Vec3(cy, sy, 0.0f), Vec3(-sy * sp, cy * sp, cp)};
}

} // namespace

Orbit frameSphere(const SceneBounds& bounds, const Orbit& from) {
    Orbit orbit = from;
    const float radius = sphereRadius(bounds);
    orbit.centre = sphereCentre(bounds);
    orbit.radius = radius;
    orbit.distance = kFrameMargin * radius / std::sin(0.5f * orbit.fieldOfView * kDegrees);
    return orbit;
}

Orbit orbitFromCamera(const CameraState& camera, const SceneBounds& bounds) {
    Orbit orbit;
    orbit.radius = sphereRadius(bounds);
    if (camera.perspective && std::isfinite(camera.fieldOfView) && camera.fieldOfView > 1.0f &&
        camera.fieldOfView < 170.0f)
        orbit.fieldOfView = camera.fieldOfView;
    const float length = glm::length(camera.direction);
    if (!finite(camera.position) || !finite(camera.direction) || !(length > 0.0f)) {
        orbit.yaw = 0.0f;
        return frameSphere(bounds, orbit);
    }
    const Vec3 ahead = camera.direction / length;
    // About the point on the line of sight nearest the scene's centre; a
    // scene behind the camera is orbited at the framing distance instead.
    float distance = glm::dot(sphereCentre(bounds) - camera.position, ahead);
    if (!(distance > orbit.radius * 1e-3f)) distance = frameSphere(bounds, orbit).distance;
    orbit.distance = distance;
    orbit.centre = camera.position + ahead * distance;
    orbit.pitch = std::asin(std::clamp(-ahead.z, -1.0f, 1.0f)) / kDegrees;
    // Straight up or down the yaw is free: keep the front's.
    orbit.yaw = std::abs(ahead.z) > 0.9999f ? 0.0f : std::atan2(-ahead.x, ahead.y) / kDegrees;
    return orbit;
}

void turnOrbit(Orbit& orbit, int dx, int dy, uint32_t height) {
    const float perPixel = 180.0f / float(std::max(height, 1u));
    orbit.yaw = std::fmod(orbit.yaw - float(dx) * perPixel, 360.0f);
    orbit.pitch = std::clamp(orbit.pitch + float(dy) * perPixel, -90.0f, 90.0f);
}

void panOrbit(Orbit& orbit, int dx, int dy, uint32_t height) {
    const float visible = 2.0f * orbit.distance * std::tan(0.5f * orbit.fieldOfView * kDegrees);
    const float perPixel = visible / float(std::max(height, 1u));
    const OrbitAxes axes = axesOf(orbit);
    // The scene follows the pointer: the centre moves the other way.
    orbit.centre += (axes.up * float(dy) - axes.right * float(dx)) * perPixel;
}

void zoomOrbit(Orbit& orbit, int steps) {
    orbit.distance *= std::pow(0.85f, float(steps));
    orbit.distance = std::clamp(orbit.distance, orbit.radius * 1e-3f, orbit.radius * 1e4f);
}

void viewFrom(Orbit& orbit, OrbitView view) {
    switch (view) {
    case OrbitView::kFront: orbit.yaw = 0.0f, orbit.pitch = 0.0f; break;
    case OrbitView::kSide: orbit.yaw = 90.0f, orbit.pitch = 0.0f; break;
    case OrbitView::kTop: orbit.yaw = 0.0f, orbit.pitch = 90.0f; break;
    }
}

CameraState orbitCamera(const Orbit& orbit) {
    const OrbitAxes axes = axesOf(orbit);
    CameraState state{};
    state.position = orbit.centre + axes.towardEye * orbit.distance;
    state.direction = -axes.towardEye * orbit.distance;
    state.up = axes.up;
    state.fieldOfView = orbit.fieldOfView;
    state.perspective = 1;
    // The planes hold a sphere of the framed radius about the centre.
    state.nearDistance = std::max(orbit.distance - 2.0f * orbit.radius, orbit.distance * 1e-3f);
    state.farDistance = orbit.distance + 4.0f * orbit.radius;
    state.orthoDistance = orbit.distance;
    return state;
}

} // namespace vantolux::view
