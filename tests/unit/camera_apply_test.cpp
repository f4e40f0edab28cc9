// Camera states by scene frame, and applying them on the headless context:
// matrices, frustum planes, the orthographic extent, the infinite far plane.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "render/Camera.h"
#include "render/OpenGL.h"
#include "support/HeadlessContext.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::Rgba;

CameraState state(float fieldOfView, bool perspective, float nearDistance = 1, float farDistance = 3,
                  float orthoDistance = 1) {
    CameraState s{};
    s.position = Vec3(0, 0, 0);
    s.direction = Vec3(0, 1, 0);
    s.up = Vec3(0, 0, 1);
    s.fieldOfView = fieldOfView;
    s.perspective = perspective ? 1 : 0;
    s.nearDistance = nearDistance;
    s.farDistance = farDistance;
    s.orthoDistance = orthoDistance;
    return s;
}

Camera& withKeys(Camera& camera, std::vector<CameraKey> keys) {
    camera.keys.setKeys(std::move(keys));
    return camera;
}

std::array<float, 16> matrix(GLenum which) {
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

void expectPlane(const Plane& actual, const Plane& expected, const char* name) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << name << " component " << i;
}

class CameraApplyTest : public ::testing::Test {
protected:
    HeadlessContext context{16, 16};
};

} // namespace

TEST(CameraStateAt, SingleKeyServesEveryFrame) {
    Camera camera;
    withKeys(camera, {{0, 0, state(45, true)}});
    for (uint32_t frame : {0u, 1u, 500u, 0xFFFFFFFEu}) EXPECT_EQ(camera.stateAt(frame).fieldOfView, 45.0f) << frame;
}

TEST(CameraStateAt, EarlierKeyWinsUnlessTheCachedOneHoldsTheFrame) {
    Camera camera;
    withKeys(camera, {{0, 10, state(30, true)}, {5, 20, state(60, true)}});
    EXPECT_EQ(camera.stateAt(7).fieldOfView, 30.0f);
    EXPECT_EQ(camera.stateAt(15).fieldOfView, 60.0f);  // now cached
    EXPECT_EQ(camera.stateAt(7).fieldOfView, 60.0f);
    EXPECT_EQ(camera.stateAt(25).fieldOfView, 60.0f);  // past every key: the last
}

TEST_F(CameraApplyTest, ExampleCameraGivesItsPlanesAndLeavesTheViewLoaded) {
    Camera camera;
    withKeys(camera, {{0, 0, state(90, true)}}).apply(0);
    expectPlane(camera.frustumPlanes[kNearPlane], Plane(0, 1, 0, -1), "near");
    expectPlane(camera.frustumPlanes[kFarPlane], Plane(0, -1, 0, 3), "far");
    for (const Plane& plane : camera.frustumPlanes) EXPECT_NEAR(glm::length(Vec3(plane)), 1.0f, 1e-6f);

    GLint mode = 0, depth = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    // The view maps the looking direction +y to the eye's -z and up +z to +y.
    const std::array<float, 16> view = matrix(GL_MODELVIEW_MATRIX);
    const Vec4 ahead = glm::make_mat4(view.data()) * Vec4(0, 2, 0, 1);
    EXPECT_NEAR(ahead.z, -2.0f, 1e-6f);
    const Vec4 above = glm::make_mat4(view.data()) * Vec4(0, 0, 1, 1);
    EXPECT_NEAR(above.y, 1.0f, 1e-6f);
    // The projection stack holds the projection alone: it maps the near
    // distance to depth -1.
    const Vec4 near = glm::make_mat4(matrix(GL_PROJECTION_MATRIX).data()) * Vec4(0, 0, -1, 1);
    EXPECT_NEAR(near.z / near.w, -1.0f, 1e-5f);
}

TEST_F(CameraApplyTest, WhatTheCameraLooksAtIsDrawnInTheMiddle) {
    Camera camera;
    withKeys(camera, {{0, 0, state(90, true, 0.5f, 10)}}).apply(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);  // a small square 2 units ahead, facing the camera
    glVertex3f(-0.2f, 2, -0.2f);
    glVertex3f(0.2f, 2, -0.2f);
    glVertex3f(0.2f, 2, 0.2f);
    glVertex3f(-0.2f, 2, 0.2f);
    glEnd();
    glEnable(GL_CULL_FACE);
    EXPECT_EQ(context.pixel(8, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(context.pixel(1, 1), (Rgba{0, 0, 0, 0}));
}

TEST_F(CameraApplyTest, OrthographicExtentFollowsFieldOfViewAndDistance) {
    glViewport(0, 0, 640, 480);
    Camera camera;
    withKeys(camera, {{0, 0, state(45, false, 1, 3, 1)}}).apply(0);
    const std::array<float, 16> projection = matrix(GL_PROJECTION_MATRIX);
    // glOrtho puts 1 / half-width and 1 / half-height on the diagonal.
    EXPECT_NEAR(1.0f / projection[0], 0.5523f, 1e-4f);
    EXPECT_NEAR(1.0f / projection[5], 0.4142f, 1e-4f);
    EXPECT_EQ(projection[15], 1.0f);
    expectPlane(camera.frustumPlanes[kNearPlane], Plane(0, 1, 0, -1), "near");
    expectPlane(camera.frustumPlanes[kFarPlane], Plane(0, -1, 0, 3), "far");
    expectPlane(camera.frustumPlanes[kTopPlane], Plane(0, 0, -1, 0.41421f), "top");
}

TEST_F(CameraApplyTest, InfiniteApplicationOfAnOrthographicStateIsTheOrdinaryOne) {
    Camera ordinary, infinite;
    withKeys(ordinary, {{0, 0, state(45, false, 1, 3, 2)}}).apply(0);
    const std::array<float, 16> projection = matrix(GL_PROJECTION_MATRIX);
    const std::array<float, 16> view = matrix(GL_MODELVIEW_MATRIX);
    withKeys(infinite, {{0, 0, state(45, false, 1, 3, 2)}}).applyInfinite(0);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), view);
    EXPECT_EQ(infinite.frustumPlanes, ordinary.frustumPlanes);
}

TEST_F(CameraApplyTest, InfiniteApplicationMovesOnlyTheProjectionsFarPlane) {
    Camera camera;
    withKeys(camera, {{0, 0, state(90, true, 1, 3)}}).applyInfinite(0);
    const std::array<double, 16> expected = infinitePerspectiveMatrix(90, 1, 1);
    const std::array<float, 16> projection = matrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-6) << "element " << i;
    // The planes are those of the finite frustum.
    expectPlane(camera.frustumPlanes[kFarPlane], Plane(0, -1, 0, 3), "far");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const Vec4 ahead = glm::make_mat4(matrix(GL_MODELVIEW_MATRIX).data()) * Vec4(0, 2, 0, 1);
    EXPECT_NEAR(ahead.z, -2.0f, 1e-6f);
}

TEST_F(CameraApplyTest, ViewportWithoutHeightCountsAsOneRowHigh) {
    glViewport(0, 0, 16, 0);
    Camera camera;
    withKeys(camera, {{0, 0, state(90, true)}}).apply(0);
    const std::array<float, 16> projection = matrix(GL_PROJECTION_MATRIX);
    for (float element : projection) EXPECT_TRUE(std::isfinite(element));
    EXPECT_NEAR(projection[0], projection[5] / 16.0f, 1e-6f);
    for (const Plane& plane : camera.frustumPlanes)
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(plane[i]));
}

} // namespace vantolux
