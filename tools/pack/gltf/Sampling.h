#pragma once
// Sampling glTF animation channels at fixed times: the package stores one
// value per frame range and has no interpolation of its own.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "pack/gltf/Accessors.h"
#include "scene/Types.h"

namespace vantolux::pack::gltf {

enum class Interpolation { kLinear, kStep, kCubicSpline };

// One channel's keys: times, and per key `width` floats (3 for translation
// and scale, 4 for a rotation quaternion x, y, z, w). A cubic spline holds
// in-tangent, value, out-tangent per key, so three times as many values.
struct ChannelKeys {
    std::vector<float> times;
    std::vector<float> values;
    int width = 3;
    Interpolation interpolation = Interpolation::kLinear;
    bool rotation = false;
};

// Reads and checks a sampler; `path` names the channel.
ChannelKeys readChannelKeys(AccessorReader& accessors, const tinygltf::Animation& animation, int sampler,
                            bool rotation, const std::string& path);

// The value at time t: held before the first and after the last key;
// rotations by spherical interpolation along the shorter arc and always of unit length.
glm::vec4 sampleChannel(const ChannelKeys& keys, float t);

// Frames covering [0, duration] at `fps`: duration × fps rounded up, plus one.
uint32_t frameCountFor(float duration, uint32_t fps);

} // namespace vantolux::pack::gltf
