#pragma once
// The six world-space planes of a view frustum and the box test over them.
// Pure arithmetic: no OpenGL here, so the culling can be checked anywhere.
#include <array>

#include "scene/Types.h"

namespace vantolux {

// A plane (a, b, c, d): a point p is inside when a·p.x + b·p.y + c·p.z + d ≥ 0.
using Plane = Vec4;

// Stored in this fixed order; other code addresses planes by index (the
// Dynamics theme leaves out the top plane in one of its modes).
enum FrustumPlaneIndex : int { kRightPlane = 0, kLeftPlane, kBottomPlane, kTopPlane, kFarPlane, kNearPlane };
using FrustumPlanes = std::array<Plane, 6>;

// What a camera holds before it is first applied.
inline const FrustumPlanes kUnappliedFrustum{Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0),
                                          Plane(0, 1, 0, 0), Plane(0, 1, 0, 0), Plane(0, 1, 0, 0)};

// The planes of a combined projection × view matrix (16 floats, column-major),
// each scaled to a unit normal. With the view included they are in world space.
FrustumPlanes extractFrustumPlanes(const float combined[16]);

// False when, for some plane, all eight corners of the box (transformed by
// modelToWorld, with the homogeneous divide) lie strictly outside it. A corner
// exactly on a plane counts as inside. Conservative near frustum corners.
bool boxInFrustum(const Matrix& modelToWorld, const Box& box, const FrustumPlanes& planes);

// The perspective matrix with its far plane at infinity (column-major, double),
// the limit of glFrustum as the far distance grows without bound.
std::array<double, 16> infinitePerspectiveMatrix(double fovY, double aspect, double nearDistance);

} // namespace vantolux
