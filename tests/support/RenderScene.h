#pragma once
// Scenes for rendering tests and benchmarks, built straight into the
// program-wide scene tables: flat squares and boxes, plain or textured
// materials, cameras and lights, each added with one call.
#include <cstdint>
#include <vector>

#include "scene/SceneTables.h"

namespace vantolux::test {

Matrix translation(float x, float y, float z);
Matrix scaling(float x, float y, float z);

// A camera state at `position` looking along `direction` with +y up.
CameraState perspectiveView(const Vec3& position, const Vec3& direction, float fieldOfView = 45.0f);
CameraState orthographicView(const Vec3& position, const Vec3& direction, float fieldOfView, float orthoDistance);

// Clears the scene tables (as SceneGuard does) and starts a scene with a
// background colour, an ambient light, one frame and no records. Call
// finish() once everything is added: it fills the renderable models list.
class RenderScene {
public:
    explicit RenderScene(const Colour& background = Colour(0, 0, 0, 1), const Colour& ambient = Colour(0, 0, 0, 1));

    uint32_t addCamera(const CameraState& state);
    // The usual stage of a pixel test: a camera at z = 5 looking down -z at
    // the origin, and a white directional light shining the same way.
    void addFrontView();
    // A square from -half to +half in x and y at z = 0, facing +z, wound
    // counter-clockwise; `subMeshes` copies of it, each with its own slot.
    uint32_t addSquare(float half, uint32_t subMeshes = 1, const uint8_t vertexColour[4] = nullptr);
    // A closed box from -half to +half on every axis, faces wound outwards.
    uint32_t addBox(float half);
    // A square grid of `cells` × `cells` quads from -half to +half, facing +z.
    uint32_t addGrid(float half, uint32_t cells);
    uint32_t addMaterial(const Colour& diffuse, const Colour& ambient = Colour(0, 0, 0, 1), int32_t texture = -1);
    // Pixels tightly packed, top row first; not opaque means blended.
    uint32_t addTexture(uint32_t width, uint32_t height, TextureFormat format, std::vector<uint8_t> pixels,
                        bool opaque);
    uint32_t addLight(uint32_t type, const Vec4& position, const Colour& diffuse = Colour(1, 1, 1, 1));
    // A model showing `geometry` (or none with -1) with one material.
    Model& addModel(int32_t geometry, uint32_t material, const Matrix& transform = Matrix(1.0f));

    void finish();

    SceneTables& tables() { return scene(); }
};

} // namespace vantolux::test
