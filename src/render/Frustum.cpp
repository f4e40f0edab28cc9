/*
 * Derives frustum planes from a combined matrix, tests boxes against them and builds the
 * infinite-far projection, all on column-major matrices.
 */
#include "render/Frustum.h"

#include <cmath>

namespace vantolux {

namespace {

// Column-major storage puts the elements of a row four apart: row 3 is m[3], m[7], m[11], m[15].
Vec4 row(const float m[16], int r) { return Vec4(m[r], m[4 + r], m[8 + r], m[12 + r]); }

Plane unitNormal(const Plane& p) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A degenerate projection has no direction to scale to; keep it finite.
    return length > 0.0f ? p / length : p;
}

} // namespace

FrustumPlanes extractFrustumPlanes(const float combined[16]) {
    // A clip-space point is inside when -w <= x, y, z <= w, so each plane is row w plus or minus
    // another row. The order of the results must match FrustumPlaneIndex.
    const Vec4 x = row(combined, 0), y = row(combined, 1), z = row(combined, 2), w = row(combined, 3);
    return {unitNormal(w - x), unitNormal(w + x), unitNormal(w + y),
            unitNormal(w - y), unitNormal(w - z), unitNormal(w + z)};
}

bool boxInFrustum(const Matrix& modelToWorld, const Box& box, const FrustumPlanes& planes) {
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the maximum of x, y and z: corner 5 has maximum x, minimum y,
        // maximum z.
        const Vec3 corner(i & 1 ? box.maximum.x : box.minimum.x, i & 2 ? box.maximum.y : box.minimum.y,
                          i & 4 ? box.maximum.z : box.minimum.z);
        corners[i] = transformPoint(modelToWorld, corner);
    }
    for (const Plane& plane : planes) {
        bool anyInside = false;
        for (const Vec3& c : corners) {
            if (plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w >= 0.0f) {
                anyInside = true;
                break;
            }
        }
        if (!anyInside) return false;
    }
    return true;
}

std::array<double, 16> infinitePerspectiveMatrix(double fovY, double aspect, double nearDistance) {
    // The degrees-to-radians factor as the camera data has always used it,
    // a single-precision constant.
    const double t = std::tan(fovY * double(0.017453292f) * 0.5);
    std::array<double, 16> m{};
    m[0] = 1.0 / (aspect * t);
    m[5] = 1.0 / t;
    m[10] = -1.0;
    m[11] = -1.0;
    // At z = -nearDistance this gives clip z = -nearDistance and w = nearDistance, so depth -1;
    // depth nears 1 as z recedes.
    m[14] = -2.0 * nearDistance;
    return m;
}

} // namespace vantolux
