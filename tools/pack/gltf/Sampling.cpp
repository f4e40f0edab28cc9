/*
 * Turns one glTF animation sampler into values at chosen times. readChannelKeys checks the sampler
 * and copies its times and values into a ChannelKeys; sampleChannel then finds the two keys around
 * a time and blends them by the sampler's interpolation. It relies on what the reader checked: at
 * least one key, times that never go backwards, and as many values as the interpolation needs. A
 * ChannelKeys built in another way must keep the same rules.
 */
#include "pack/gltf/Sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pack/JsonField.h"
#include "pack/gltf/Accessors.h"

namespace vantolux::pack::gltf {

namespace {

// Reads one element of a key into a vec4, with 0 in w for three-float channels. Part only matters
// for cubic splines: 0 is the in-tangent, 1 the value, 2 the out-tangent. For a cubic rotation,
// key 2, part 1 starts at float (2 * 3 + 1) * 4 = 28.
glm::vec4 at(const ChannelKeys& k, size_t key, size_t part) {
    const size_t parts = k.interpolation == Interpolation::kCubicSpline ? 3 : 1;
    const float* p = &k.values[(key * parts + part) * size_t(k.width)];
    glm::vec4 v(0.0f);
    for (int i = 0; i < k.width; ++i) v[i] = p[i];
    return v;
}

glm::vec4 slerp(glm::vec4 a, glm::vec4 b, float t) {
    // The two ends of one rotation may be given with opposite signs; turn the
    // shorter way, as glTF viewers do.
    const glm::quat qa(a.w, a.x, a.y, a.z);
    // glm::quat takes w first, while the keys and the returned vec4 hold it last.
    glm::quat qb(b.w, b.x, b.y, b.z);
    // q and -q are the same rotation, so flipping one end changes the path taken but not the pose
    // reached.
    if (glm::dot(qa, qb) < 0.0f) qb = -qb;
    const glm::quat q = glm::normalize(glm::slerp(qa, qb, t));
    return glm::vec4(q.x, q.y, q.z, q.w);
}

// Dividing a zero quaternion by its length would give NaN, so it becomes the identity rotation
// instead.
glm::vec4 unitRotation(glm::vec4 v) {
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec4(0, 0, 0, 1);
}

} // namespace

ChannelKeys readChannelKeys(AccessorReader& accessors, const tinygltf::Animation& animation, int sampler,
                            bool rotation, const std::string& path) {
    // The sign is tested first, since a negative index cast to size_t would turn into a huge
    // number.
    if (sampler < 0 || size_t(sampler) >= animation.samplers.size())
        throw SceneJsonError(path + ".sampler", "names no sampler of the animation");
    const tinygltf::AnimationSampler& s = animation.samplers[size_t(sampler)];
    const std::string samplerPath = path + ".sampler(" + std::to_string(sampler) + ")";
    ChannelKeys keys;
    keys.rotation = rotation;
    keys.width = rotation ? 4 : 3;
    if (s.interpolation.empty() || s.interpolation == "LINEAR") keys.interpolation = Interpolation::kLinear;
    else if (s.interpolation == "STEP") keys.interpolation = Interpolation::kStep;
    else if (s.interpolation == "CUBICSPLINE") keys.interpolation = Interpolation::kCubicSpline;
    else throw SceneJsonError(samplerPath + ".interpolation", "unknown interpolation \"" + s.interpolation + "\"");

    keys.times = accessors.floats(s.input, samplerPath + ".input", {TINYGLTF_TYPE_SCALAR}).values;
    // sampleChannel reads the first and last time without asking, so a channel without keys must
    // stop here.
    if (keys.times.empty()) throw SceneJsonError(samplerPath + ".input", "no key times");
    for (size_t i = 0; i < keys.times.size(); ++i) {
        if (!std::isfinite(keys.times[i]) || keys.times[i] < 0.0f)
            throw SceneJsonError(samplerPath + ".input", "key time " + std::to_string(i) + " is not a finite time ≥ 0");
        // Equal neighbours pass: two keys at one time make a jump. The binary search in
        // sampleChannel needs only that the times never decrease.
        if (i > 0 && keys.times[i] < keys.times[i - 1])
            throw SceneJsonError(samplerPath + ".input", "key times go backwards at key " + std::to_string(i));
    }
    const FloatElements& out = accessors.floats(s.output, samplerPath + ".output",
                                         {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3});
    const size_t parts = keys.interpolation == Interpolation::kCubicSpline ? 3 : 1;
    // Keeps every index that at() computes inside the values: 5 keys need 5 elements, or 15 for a
    // cubic spline.
    if (out.count != keys.times.size() * parts)
        throw SceneJsonError(samplerPath + ".output", std::to_string(out.count) + " values for " +
                                                          std::to_string(keys.times.size()) + " key times" +
                                                          (parts == 3 ? " (a cubic spline needs three per key)" : ""));
    for (float v : out.values)
        if (!std::isfinite(v)) throw SceneJsonError(samplerPath + ".output", "a value is not a finite number");
    keys.values = out.values;
    return keys;
}

// Times outside the keys return an end value at once; between them, the key pair around t is
// blended. Rotations are normalised on every path, because stored keys need not be of unit length.
glm::vec4 sampleChannel(const ChannelKeys& k, float t) {
    const size_t n = k.times.size();
    const size_t valuePart = k.interpolation == Interpolation::kCubicSpline ? 1 : 0;
    // Returning here and on the next line leaves times strictly between the first and last key,
    // for which key i + 1 below exists.
    if (t <= k.times.front()) return k.rotation ? unitRotation(at(k, 0, valuePart)) : at(k, 0, valuePart);
    if (t >= k.times.back()) return k.rotation ? unitRotation(at(k, n - 1, valuePart)) : at(k, n - 1, valuePart);
    // The last key at or before t.
    const size_t i = size_t(std::upper_bound(k.times.begin(), k.times.end(), t) - k.times.begin()) - 1;
    // With times 0, 1, 1, 2 and t = 1, upper_bound stops at index 3, so i is 2: the later of two
    // equal inner keys wins.
    const float t0 = k.times[i], t1 = k.times[i + 1];
    const float span = t1 - t0;
    const float u = span > 0.0f ? (t - t0) / span : 0.0f;
    glm::vec4 v;
    switch (k.interpolation) {
    case Interpolation::kStep: v = at(k, i, 0); break;
    case Interpolation::kLinear:
        v = k.rotation ? slerp(at(k, i, 0), at(k, i + 1, 0), u) : glm::mix(at(k, i, 0), at(k, i + 1, 0), u);
        break;
    case Interpolation::kCubicSpline: {
        // Hermite spline: value, out-tangent of key i; in-tangent, value of key i + 1.
        const float u2 = u * u, u3 = u2 * u;
        // The tangents are per second, so they are scaled by the span to match u. At u = 0.5 both
        // values weigh 0.5, the out-tangent 0.125 * span and the in-tangent -0.125 * span.
        v = (2 * u3 - 3 * u2 + 1) * at(k, i, 1) + (u3 - 2 * u2 + u) * span * at(k, i, 2) +
            (-2 * u3 + 3 * u2) * at(k, i + 1, 1) + (u3 - u2) * span * at(k, i + 1, 0);
        break;
    }
    }
    // The spline blends a rotation's four components separately, which does not keep its length at
    // 1.
    return k.rotation ? unitRotation(v) : v;
}

// Counts both ends: 2 s at 30 fps gives 60 steps and 61 frames, and 0.05 s gives 1.5, rounded up
// to 2, so 3 frames. The negated test also sends a NaN duration to the single frame.
uint32_t frameCountFor(float duration, uint32_t fps) {
    if (!(duration > 0.0f)) return 1;
    // A little slack keeps 2 s at 30 fps from becoming 61 + 1 frames through rounding.
    const double frames = std::ceil(double(duration) * fps - 1e-4);
    // Saturates, so that a duration no frame count can hold meets the
    // caller's limit instead of wrapping round to a small count.
    constexpr double kLargest = std::numeric_limits<uint32_t>::max();
    // The 1.0 leaves room for the frame added below, which would otherwise wrap the largest count
    // to 0.
    if (frames >= kLargest - 1.0) return std::numeric_limits<uint32_t>::max();
    return uint32_t(std::max(frames, 0.0)) + 1;
}

} // namespace vantolux::pack::gltf
