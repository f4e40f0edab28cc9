#pragma once
// glTF colours are linear; fixed-function OpenGL shows what it is given as
// display (sRGB) values, as images already are.
#include <algorithm>
#include <cmath>

#include "scene/Types.h"

namespace vantolux::pack::gltf {

inline float linearToSrgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == 1.0f) return 1.0f;  // exactly, not 1.055 - 0.055
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

inline float srgbToLinear(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

inline Vec3 linearToSrgb(const Vec3& v) { return Vec3(linearToSrgb(v.x), linearToSrgb(v.y), linearToSrgb(v.z)); }

} // namespace vantolux::pack::gltf
