#pragma once
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>

namespace vantolux {

// Matrices are stored in the element order glMultMatrixf takes (translation in
// elements 12, 13, 14), which is also glm's column-major layout.
using Matrix = glm::mat4;
using Colour = glm::vec4;  // red, green, blue, alpha
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;

struct Box {
    Vec3 minimum{std::numeric_limits<float>::infinity()};
    Vec3 maximum{-std::numeric_limits<float>::infinity()};

    void include(const Vec3& p) {
        minimum = glm::min(minimum, p);
        maximum = glm::max(maximum, p);
    }
};

static_assert(sizeof(Matrix) == 64 && sizeof(Colour) == 16 && sizeof(Vec3) == 12 && sizeof(Box) == 24,
              "package records are copied as memory images");

// Squared lengths at or below the smallest normal float normalise to zero.
inline Vec3 normalise(const Vec3& v) {
    const float lengthSquared = glm::dot(v, v);
    if (lengthSquared <= std::numeric_limits<float>::min()) return Vec3(0.0f);
    return v / std::sqrt(lengthSquared);
}

inline Vec3 transformPoint(const Matrix& m, const Vec3& p) {
    const Vec4 r = m * Vec4(p, 1.0f);
    return Vec3(r) / r.w;
}

} // namespace vantolux
