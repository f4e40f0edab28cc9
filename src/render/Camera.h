#pragma once
#include <cstdint>
#include <string>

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

    KeyedTrack<CameraState> keys;
    std::string name;
};

} // namespace vantolux
