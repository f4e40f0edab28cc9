#pragma once
#include <cstdint>
#include <string>

#include "render/Frustum.h"
#include "scene/KeyedTrack.h"
#include "scene/Types.h"

namespace vantolux {

struct CameraState {
    Vec3 direction;  // look-at point is position + direction
    Vec3 position;
    Vec3 up;
    float fieldOfView;  // degrees, vertical
    uint8_t perspective;
    uint8_t padding[3];
    float nearDistance;
    float farDistance;
    float orthoDistance;
};
static_assert(sizeof(CameraState) == 56);

using CameraKey = Key<CameraState>;
static_assert(sizeof(CameraKey) == 64);

class Camera {
public:
    void load(InputStream& stream);
    void write(OutputStream& stream) const;

    // A copy of the state of the key that holds the frame (keyed-track lookup).
    CameraState stateAt(uint32_t frame);
    // Loads the projection and view of the frame's state and refreshes the
    // frustum planes; leaves GL_MODELVIEW current with the view loaded.
    void apply(uint32_t frame);
    // apply, then for a perspective state moves the far plane to infinity
    // (the shadow volumes need it); the planes keep the finite far plane.
    void applyInfinite(uint32_t frame);

    KeyedTrack<CameraState> keys;
    std::string name;
    // Of the last application, in world space; see FrustumPlaneIndex.
    FrustumPlanes frustumPlanes = kUnappliedFrustum;
};

// Multiplies the current OpenGL matrix by the infinite-far perspective.
void infinitePerspective(double fovY, double aspect, double nearDistance);

} // namespace vantolux
