// Frustum planes from a projection × view matrix, the box test over them and
// the infinite-far perspective, as plain arithmetic.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/Camera.h"
#include "render/Frustum.h"

using namespace vantolux;

namespace {

void expectPlane(const Plane& actual, const Plane& expected, const char* name) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << name << " component " << i;
}

// The example camera: at the origin looking along +y with up +z, 90° field
// of view, near 1, far 3, square viewport.
FrustumPlanes exampleFrustum() {
    const Matrix projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 3.0f);
    const Matrix view = glm::lookAt(Vec3(0), Vec3(0, 1, 0), Vec3(0, 0, 1));
    const Matrix combined = projection * view;
    return extractFrustumPlanes(glm::value_ptr(combined));
}

Box box(Vec3 minimum, Vec3 maximum) { return Box{minimum, maximum}; }

Matrix translation(float x, float y, float z) { return glm::translate(Matrix(1.0f), Vec3(x, y, z)); }

} // namespace

TEST(FrustumPlanes, ExampleCameraHasUnitPlanesInWorldSpace) {
    const FrustumPlanes planes = exampleFrustum();
    const float s = std::sqrt(0.5f);
    expectPlane(planes[kNearPlane], Plane(0, 1, 0, -1), "near");
    expectPlane(planes[kFarPlane], Plane(0, -1, 0, 3), "far");
    // Looking along +y with up +z, camera right is +x.
    expectPlane(planes[kRightPlane], Plane(-s, s, 0, 0), "right");
    expectPlane(planes[kLeftPlane], Plane(s, s, 0, 0), "left");
    expectPlane(planes[kBottomPlane], Plane(0, s, s, 0), "bottom");
    expectPlane(planes[kTopPlane], Plane(0, s, -s, 0), "top");
}

TEST(FrustumPlanes, RowsOfTheMatrixGiveThePlanesInOrder) {
    // Row r of a column-major matrix is elements r, 4 + r, 8 + r, 12 + r.
    float m[16] = {};
    m[0] = 2;    // row 0 = (2, 0, 0, 0)
    m[5] = 3;    // row 1 = (0, 3, 0, 0)
    m[10] = 4;   // row 2 = (0, 0, 4, 5)
    m[14] = 5;
    m[15] = 1;   // row 3 = (0, 0, 0, 1)
    const FrustumPlanes planes = extractFrustumPlanes(m);
    expectPlane(planes[kRightPlane], Plane(-1, 0, 0, 0.5f), "right");
    expectPlane(planes[kLeftPlane], Plane(1, 0, 0, 0.5f), "left");
    expectPlane(planes[kBottomPlane], Plane(0, 1, 0, 1.0f / 3), "bottom");
    expectPlane(planes[kTopPlane], Plane(0, -1, 0, 1.0f / 3), "top");
    expectPlane(planes[kFarPlane], Plane(0, 0, -1, -1), "far");
    expectPlane(planes[kNearPlane], Plane(0, 0, 1, 1.5f), "near");
}

TEST(FrustumPlanes, NewCameraHoldsTheUpPlaneEverywhere) {
    const Camera camera;
    for (const Plane& plane : camera.frustumPlanes) expectPlane(plane, Plane(0, 1, 0, 0), "unapplied");
}

struct BoxCase {
    const char* name;
    Matrix modelToWorld;
    Box box;
    bool visible;
};

TEST(BoxInFrustum, CasesAgainstTheExampleCamera) {
    const FrustumPlanes planes = exampleFrustum();
    Matrix halving(1.0f);
    halving[3][3] = 2.0f;  // w = 2: the homogeneous divide halves every corner
    const BoxCase cases[] = {
        {"inside", Matrix(1.0f), box({-0.1f, 1.5f, -0.1f}, {0.1f, 2.0f, 0.1f}), true},
        {"behind the near plane", Matrix(1.0f), box({-0.1f, 0.2f, -0.1f}, {0.1f, 0.9f, 0.1f}), false},
        {"beyond the far plane", Matrix(1.0f), box({-0.1f, 3.1f, -0.1f}, {0.1f, 4.0f, 0.1f}), false},
        {"above the top plane", Matrix(1.0f), box({-0.1f, 1.5f, 2.5f}, {0.1f, 2.0f, 3.0f}), false},
        {"straddling the left plane", Matrix(1.0f), box({-5.0f, 1.5f, -0.1f}, {0.0f, 2.0f, 0.1f}), true},
        {"moved out by its matrix", translation(10, 0, 0), box({-0.1f, 1.5f, -0.1f}, {0.1f, 2.0f, 0.1f}), false},
        {"moved in by its matrix", translation(0, 2, 0), box({-0.1f, -0.5f, -0.1f}, {0.1f, 0.0f, 0.1f}), true},
        {"pulled in by the divide", halving, box({-0.1f, 4.0f, -0.1f}, {0.1f, 5.0f, 0.1f}), true},
        // Outside beyond the corner where the right and far planes meet, yet
        // wholly outside neither: the test is conservative and keeps it.
        {"outside beyond a corner", Matrix(1.0f), box({3.2f, 2.8f, -0.1f}, {4.0f, 3.6f, 0.1f}), true},
    };
    for (const BoxCase& c : cases) EXPECT_EQ(boxInFrustum(c.modelToWorld, c.box, planes), c.visible) << c.name;
}

TEST(BoxInFrustum, ACornerExactlyOnAPlaneCountsAsInside) {
    // The cube -1..1 on every axis, with planes that are exact in floats.
    const FrustumPlanes cube{Plane(-1, 0, 0, 1), Plane(1, 0, 0, 1), Plane(0, 1, 0, 1),
                             Plane(0, -1, 0, 1), Plane(0, 0, -1, 1), Plane(0, 0, 1, 1)};
    const Matrix identity(1.0f);
    EXPECT_TRUE(boxInFrustum(identity, box({1, 0, 0}, {2, 0.5f, 0.5f}), cube));
    EXPECT_TRUE(boxInFrustum(identity, box({-3, -3, -3}, {-1, -1, -1}), cube));  // one corner touches
    EXPECT_FALSE(boxInFrustum(identity, box({1.0001f, 0, 0}, {2, 0.5f, 0.5f}), cube));
    EXPECT_FALSE(boxInFrustum(identity, box({0, 0, -2}, {0.5f, 0.5f, -1.0001f}), cube));
    // A point-sized box on the plane is inside too.
    EXPECT_TRUE(boxInFrustum(identity, box({0, 1, 0}, {0, 1, 0}), cube));
}

TEST(BoxInFrustum, UnappliedCameraKeepsWhatIsAboveTheGround) {
    const Camera camera;
    const Matrix identity(1.0f);
    EXPECT_TRUE(boxInFrustum(identity, box({0, 0, 0}, {1, 1, 1}), camera.frustumPlanes));
    EXPECT_TRUE(boxInFrustum(identity, box({0, -1, 0}, {1, 0, 1}), camera.frustumPlanes));
    EXPECT_FALSE(boxInFrustum(identity, box({0, -2, 0}, {1, -0.5f, 1}), camera.frustumPlanes));
}

TEST(InfinitePerspective, IsTheFrustumWithoutAFarPlane) {
    const std::array<double, 16> m = infinitePerspectiveMatrix(90.0, 2.0, 0.5);
    const double t = std::tan(90.0 * double(0.017453292f) * 0.5);
    const std::array<double, 16> expected{1.0 / (2.0 * t), 0, 0, 0, 0, 1.0 / t, 0, 0, 0, 0, -1, -1, 0, 0, -1.0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << "element " << i;
    // The finite perspective approaches it as the far distance grows.
    const glm::dmat4 far = glm::perspective(glm::radians(90.0), 2.0, 0.5, 1e9);
    const double* f = glm::value_ptr(far);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], f[i], 1e-6) << "element " << i;
}
