#pragma once
#include <cstdint>

#include "scene/KeyedTrack.h"
#include "scene/Types.h"

namespace vantolux {

class Light {
public:
    enum Type : uint32_t { kDirectional = 0, kIgnored = 1, kPoint = 2, kSpot = 3 };

    void load(InputStream& stream);
    void write(OutputStream& stream) const;

    // Loads the light into GL_LIGHT0 + index for the frame; a light of type
    // kIgnored touches nothing. The caller enables the slot and lighting.
    void apply(uint32_t index, uint32_t frame);

    bool castsShadows = false;
    uint32_t type = kIgnored;  // a new light lights nothing until its type is set
    KeyedTrack<float> quadraticAttenuation;
    KeyedTrack<float> constantAttenuation;
    KeyedTrack<float> linearAttenuation;
    KeyedTrack<Vec3> spotDirection;
    KeyedTrack<float> spotExponent;
    KeyedTrack<float> spotCutoff;
    KeyedTrack<Vec4> position;
    KeyedTrack<Colour> specular;
    KeyedTrack<Colour> diffuse;
};

} // namespace vantolux
