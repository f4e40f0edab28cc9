// Applying a camera: projection and view matrices from the state of a scene
// frame, and the world-space frustum planes of the result.
#include <algorithm>
#include <cmath>

#include "render/Camera.h"
#include "render/GLHeaders.h"

namespace vantolux {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

struct ViewportSize {
    GLint width;
    GLint height;
};

// A window can be zero pixels high while it is being resized; clamping keeps
// the aspect ratio finite.
ViewportSize viewportSize() {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {viewport[2], std::max<GLint>(viewport[3], 1)};
}

void lookAt(const CameraState& s) {
    const Vec3 target = s.position + s.direction;
    gluLookAt(s.position.x, s.position.y, s.position.z, target.x, target.y, target.z, s.up.x, s.up.y, s.up.z);
}

} // namespace

CameraState Camera::stateAt(uint32_t frame) { return keys.lookup(frame); }

void Camera::apply(uint32_t frame) {
    const CameraState s = stateAt(frame);
    const ViewportSize viewport = viewportSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (s.perspective) {
        gluPerspective(s.fieldOfView, double(viewport.width) / double(viewport.height), s.nearDistance,
                       s.farDistance);
    } else {
        // The height a perspective view of the same field shows at orthoDistance.
        const float halfHeight = std::tan(s.fieldOfView * 0.5f * kDegreesToRadians) * s.orthoDistance;
        const float halfWidth = halfHeight * float(viewport.width) / float(viewport.height);
        glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, s.nearDistance, s.farDistance);
    }
    // Projection × view, briefly, so the planes come out in world space.
    glPushMatrix();
    lookAt(s);
    float combined[16];
    glGetFloatv(GL_PROJECTION_MATRIX, combined);
    frustumPlanes = extractFrustumPlanes(combined);
    glPopMatrix();

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lookAt(s);
}

void Camera::applyInfinite(uint32_t frame) {
    apply(frame);
    const CameraState s = stateAt(frame);
    if (!s.perspective) return;
    const ViewportSize viewport = viewportSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    infinitePerspective(s.fieldOfView, double(viewport.width) / double(viewport.height), s.nearDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lookAt(s);
}

void infinitePerspective(double fovY, double aspect, double nearDistance) {
    glMultMatrixd(infinitePerspectiveMatrix(fovY, aspect, nearDistance).data());
}

} // namespace vantolux
